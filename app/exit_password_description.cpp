/*
 * Builds the exit password dialog's fixed layout from the rules' texts and the application theme.
 */
#include "app/exit_password_description.h"

#include <string>

#include "app/exit_password_rules.h"

namespace velumbra {

// The layout is this shell's own: the label ends where the edit begins, both on one row.
ExitPasswordDescription DescribeExitPasswordDialog() {
  constexpr int kLabelLeft = 40;
  constexpr int kRowTop = 40;
  constexpr int kRowHeight = 60;
  constexpr int kEditLeft = 210;
  ExitPasswordDescription dialog;
  dialog.window = {std::string(kExitPasswordDialogCaption),
                   {640, 230},
                   true,
                   DialogFont{{std::string(kExitPasswordDialogFont)}, 24, false},
                   DialogTheme(kApplicationThemeName)};
  // The right-aligned label spans 40 to 210, so its text ends where the edit begins. The edit
  // spans 210 to 600, leaving the same 40-unit margin on the right.
  dialog.label = {std::string(kExitPasswordLabel),
                  {kLabelLeft, kRowTop, kEditLeft - kLabelLeft, kRowHeight},
                  std::nullopt,
                  std::nullopt,
                  TextAlignment::Right};
  dialog.edit = {kEditLeft, kRowTop, 390, kRowHeight};
  dialog.mask_character = kExitPasswordMaskChar;
  // (640 - 160) / 2 = 240 centres the button. Its bottom at 194 leaves 36 units below it.
  dialog.ok_button = {std::string(kExitPasswordOkCaption), {240, 130, 160, 64}};
  return dialog;
}

}  // namespace velumbra
