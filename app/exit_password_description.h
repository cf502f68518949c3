// The exit password dialog (TForm_ExitPassword) as both desktops show it: a labelled edit
// with a flat button below it. It is Chinese only and takes the application-wide style.
#pragma once

#include "app/dialog_description.h"

namespace velumbra {

struct ExitPasswordDescription {
  DialogWindow window;  // caption "退出", only the close box
  DialogText label;     // "退出密码：", at the left of the edit
  DesignRect edit;
  char mask_character = '*';
  DialogButton ok_button;  // "确认", flat; enabled by ExitPasswordOkEnabled

  bool operator==(const ExitPasswordDescription&) const = default;
};

ExitPasswordDescription DescribeExitPasswordDialog();

}  // namespace velumbra
