/*
 * Formats colours as hex text and builds the dialogs' design font.
 */
#include "app/dialog_description.h"

#include <cstdio>

namespace velumbra {

std::string HexOf(RgbColour colour) {
  // Eight bytes hold "#", six hex digits and the null, so {255, 128, 0} gives "#ff8000".
  char text[8];
  std::snprintf(text, sizeof(text), "#%02x%02x%02x", static_cast<unsigned>(colour.red),
                static_cast<unsigned>(colour.green), static_cast<unsigned>(colour.blue));
  return text;
}

DialogFont SegoeUi(int height) { return {{"Segoe UI"}, height, false}; }

}  // namespace velumbra
