// The clear-browsing-data dialog (TForm_ClearBrowsingData) as both desktops show it. It is
// Chinese only and takes the application-wide style.
#pragma once

#include "app/dialog_description.h"

namespace velumbra {

struct ClearDataDescription {
  DialogWindow window;       // caption "清理系统缓存数据", only the close box
  DialogText check_box;      // CheckBox1, unchecked at first
  DialogText hint;           // Label1, grey
  DialogButton button;       // BitBtn1: gives the answer (ClearKindForButton) and closes
  ButtonGlyph button_glyph;  // the cleaning picture of the 48-unit image list

  bool operator==(const ClearDataDescription&) const = default;
};

ClearDataDescription DescribeClearDataDialog();

}  // namespace velumbra
