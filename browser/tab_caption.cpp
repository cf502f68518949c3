#include "browser/tab_caption.h"

namespace velumbra {
namespace {

// ASCII only: bytes of multi-byte UTF-8 sequences are all >= 0x80 and pass unchanged, so
// the result stays valid UTF-8 without a locale or a Unicode case table.
std::string AsciiUpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace

std::string TabCaptionFromTitle(std::string_view title_utf8) {
  std::string text = AsciiUpperCase(title_utf8);
  if (text.find("INDEX.HTML") != std::string::npos) text = "     Velumbra  ";
  return "   " + text + " ";
}

}  // namespace velumbra
