/*
 * Shows a modal dialog with one check box, a hint text and a default button, and returns the clear
 * kind chosen. The button's click turns the box's checked state into a kind through
 * ClearKindForButton. Closing the dialog in any other way, by the close box or Esc through the
 * base dialog, leaves the answer at kClearNothing.
 */
#include <windows.h>
// After windows.h, which the common controls' header needs first.
#include <commctrl.h>

#include "browser/clear_browsing_data_rules.h"
#include "toolkit/win32/dialog_window_win32.h"
#include "toolkit/win32/dialogs_win32.h"

namespace velumbra {

namespace {

constexpr int kCheckBoxId = 10;
constexpr int kHintId = 11;

class ClearDataDialog final : public Win32Dialog {
 public:
  ClearDataDialog(HWND owner, const ClearDataDescription& dialog)
      : Win32Dialog(owner, dialog.window) {
    const DialogText& check_box = dialog.check_box;
    check_box_ =
        AddControl(WC_BUTTONW, check_box.text, WS_TABSTOP | BS_AUTOCHECKBOX, check_box.place,
                   kCheckBoxId, check_box.font ? Font(*check_box.font) : WindowFont());
    AddText(dialog.hint, SS_NOPREFIX, kHintId);
    // The cleaning picture is not shipped: the button shows its text alone.
    AddControl(WC_BUTTONW, dialog.button.text, WS_TABSTOP | BS_DEFPUSHBUTTON, dialog.button.place,
               IDOK, WindowFont());
  }

  std::uint8_t Run() {
    RunModal();
    return answer_;
  }

 private:
  bool OnCommand(int id, int code, HWND) override {
    if (id == IDOK && code == BN_CLICKED) {
      // The check box's state is read at the moment of the click, so toggling it earlier and
      // closing some other way changes nothing.
      answer_ = ClearKindForButton(::SendMessageW(check_box_, BM_GETCHECK, 0, 0) == BST_CHECKED);
      EndModal();
      return true;
    }
    return false;
  }

  HWND check_box_ = nullptr;
  // Kept when the dialog ends without the button.
  std::uint8_t answer_ = kClearNothing;
};

}  // namespace

std::uint8_t RunClearBrowsingDataDialog(HWND owner, const ClearDataDescription& dialog) {
  ClearDataDialog window(owner, dialog);
  return window.Run();
}

}  // namespace velumbra
