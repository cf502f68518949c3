// The archive entry a request path names.
#pragma once

#include <string>
#include <string_view>

namespace velumbra {

// Removes every "/Velumbra/", then every occurrence of `run_segment` (both exact case, each
// in one left-to-right pass), then drops the first character: ".../css/site.css" becomes
// "css/site.css". Separators are kept as they are.
std::string EntryNameFromPath(std::string_view path, std::string_view run_segment);

}  // namespace velumbra
