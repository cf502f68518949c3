#include "browser/tab_caption.h"

#include "payload/ascii_text.h"

namespace velumbra {

std::string TabCaptionFromTitle(std::string_view title_utf8) {
  std::string text = ToUpperAscii(title_utf8);
  if (text.find("INDEX.HTML") != std::string::npos) text = "     Velumbra  ";
  return "   " + text + " ";
}

}  // namespace velumbra
