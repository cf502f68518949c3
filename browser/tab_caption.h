// The caption of a tab page, made from its document title.
#pragma once

#include <string>
#include <string_view>

namespace velumbra {

// Upper-cases the title (ASCII letters only; other characters, and every byte of a
// multi-byte UTF-8 sequence, stay as they are) and frames it with spaces. The start page,
// whose title is its file name index.html in any letter case, shows the product name.
std::string TabCaptionFromTitle(std::string_view title_utf8);

}  // namespace velumbra
