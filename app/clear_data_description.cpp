/*
 * Fills the clear-browsing-data dialog's description from fixed texts and design coordinates.
 * Nothing depends on options, so every call returns equal descriptions.
 */
#include "app/clear_data_description.h"

#include "browser/clear_browsing_data_rules.h"

namespace velumbra {

ClearDataDescription DescribeClearDataDialog() {
  ClearDataDescription dialog;
  dialog.window = {std::string(kClearDialogCaption),
                   {853, 425},
                   true,
                   SegoeUi(24),
                   DialogTheme(kApplicationThemeName)};
  // The check box leaves its colour unset (nullopt) and sets the font; the hint does the opposite,
  // grey with no font of its own.
  dialog.check_box = {std::string(kClearCheckBoxText),
                      {160, 96, 481, 34},
                      std::nullopt,
                      SegoeUi(28),
                      TextAlignment::Left};
  dialog.hint = {std::string(kClearHintText),
                 {42, 176, 800, 32},
                 RgbColour{128, 128, 128},
                 std::nullopt,
                 TextAlignment::Left};
  dialog.button = {std::string(kClearButtonText), {288, 288, 242, 82}};
  dialog.button_glyph = {48, 20};
  return dialog;
}

}  // namespace velumbra
