#include <windows.h>
// After windows.h, which the common controls' header needs first.
#include <commctrl.h>

#include "toolkit/win32/dialog_window_win32.h"
#include "toolkit/win32/dialogs_win32.h"
#include "app/exit_password_rules.h"
#include "platform/win_text.h"

namespace velumbra {

namespace {

// The layout is this shell's own: a labelled edit with the button below it, at 192 dpi.
constexpr int kClientWidth = 640;
constexpr int kClientHeight = 230;
constexpr int kLabelLeft = 40;
constexpr int kLabelWidth = 170;
constexpr int kEditLeft = 210;
constexpr int kEditTop = 40;
constexpr int kEditWidth = 390;
constexpr int kEditHeight = 60;
constexpr int kButtonLeft = 240;
constexpr int kButtonTop = 130;
constexpr int kButtonWidth = 160;
constexpr int kButtonHeight = 64;
constexpr int kFontHeight = 24;
constexpr int kEditId = 10;

class ExitPasswordDialog final : public Win32Dialog {
 public:
  explicit ExitPasswordDialog(HWND owner)
      : Win32Dialog(owner, std::string(kExitPasswordDialogCaption), WS_CAPTION | WS_SYSMENU,
                    kClientWidth, kClientHeight) {
    HFONT font = Font(platform::Utf8ToWide(kExitPasswordDialogFont).c_str(), kFontHeight);
    AddControl(WC_STATICW, std::string(kExitPasswordLabel), SS_RIGHT | SS_CENTERIMAGE, kLabelLeft,
               kEditTop, kLabelWidth, kEditHeight, 0, font);
    edit_ = AddControl(WC_EDITW, "", WS_TABSTOP | WS_BORDER | ES_PASSWORD | ES_AUTOHSCROLL,
                       kEditLeft, kEditTop, kEditWidth, kEditHeight, kEditId, font);
    ::SendMessageW(edit_, EM_SETPASSWORDCHAR, static_cast<WPARAM>(kExitPasswordMaskChar), 0);
    ok_button_ = AddControl(WC_BUTTONW, std::string(kExitPasswordOkCaption),
                            WS_TABSTOP | BS_DEFPUSHBUTTON | BS_FLAT | WS_DISABLED, kButtonLeft,
                            kButtonTop, kButtonWidth, kButtonHeight, IDOK, font);
    ::SetFocus(edit_);
  }

  std::string Run() {
    ::SetFocus(edit_);
    RunModal();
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
      if (::IsWindowEnabled(ok_button_)) EndModal();
      return true;
    }
    return false;
  }

  HWND edit_ = nullptr;
  HWND ok_button_ = nullptr;
};

}  // namespace

std::string RunExitPasswordDialog(HWND owner, const OptionSet&) {
  ExitPasswordDialog dialog(owner);
  return dialog.Run();
}

}  // namespace velumbra
