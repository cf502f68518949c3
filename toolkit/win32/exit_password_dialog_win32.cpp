/*
 * Asks for the exit password in a modal dialog with a masked edit and a confirm button. Each edit
 * change re-checks the text with ExitPasswordOkEnabled to enable or disable the button. The
 * entered text is returned however the dialog was closed.
 */
#include <windows.h>
// After windows.h, which the common controls' header needs first.
#include <commctrl.h>

#include "app/exit_password_rules.h"
#include "platform/win_text.h"
#include "toolkit/win32/dialog_window_win32.h"
#include "toolkit/win32/dialogs_win32.h"

namespace velumbra {

namespace {

constexpr int kEditId = 10;

class ExitPasswordDialog final : public Win32Dialog {
 public:
  ExitPasswordDialog(HWND owner, const ExitPasswordDescription& dialog)
      : Win32Dialog(owner, dialog.window) {
    // Id 0: the label is never looked up again.
    AddText(dialog.label, SS_CENTERIMAGE, 0);  // centred beside the edit
    edit_ = AddControl(WC_EDITW, "", WS_TABSTOP | WS_BORDER | ES_PASSWORD | ES_AUTOHSCROLL,
                       dialog.edit, kEditId, WindowFont());
    ::SendMessageW(edit_, EM_SETPASSWORDCHAR, static_cast<WPARAM>(dialog.mask_character), 0);
    // Starts disabled, since an empty edit has produced no EN_CHANGE yet.
    ok_button_ = AddControl(WC_BUTTONW, dialog.ok_button.text,
                            WS_TABSTOP | BS_DEFPUSHBUTTON | BS_FLAT | WS_DISABLED,
                            dialog.ok_button.place, IDOK, WindowFont());
    ::SetFocus(edit_);
  }

  std::string Run() {
    ::SetFocus(edit_);
    RunModal();
    // The window is only hidden by now, so the edit's text can still be read.
    return platform::WideToUtf8(TextOf(edit_));
  }

 private:
  bool OnCommand(int id, int code, HWND) override {
    if (id == kEditId && code == EN_CHANGE) {
      ::EnableWindow(ok_button_,
                     ExitPasswordOkEnabled(platform::WideToUtf8(TextOf(edit_))) ? TRUE : FALSE);
      return true;
    }
    // Enter presses the default button only while it is enabled.
    if (id == IDOK) {
      // While the button is disabled, Enter is consumed here and the dialog stays open.
      if (::IsWindowEnabled(ok_button_)) EndModal();
      return true;
    }
    return false;
  }

  HWND edit_ = nullptr;
  HWND ok_button_ = nullptr;
};

}  // namespace

std::string RunExitPasswordDialog(HWND owner, const ExitPasswordDescription& dialog) {
  ExitPasswordDialog window(owner, dialog);
  return window.Run();
}

}  // namespace velumbra
