// PageLoadedFlag: set by the main browser when a page's DOM content has loaded, cleared when
// the splash appears; the splash timer reads it.
#pragma once

namespace velumbra {

bool PageLoadedFlag();
void SetPageLoadedFlag(bool loaded);

}  // namespace velumbra
