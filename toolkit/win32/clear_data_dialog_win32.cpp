#include <windows.h>
// After windows.h, which the common controls' header needs first.
#include <commctrl.h>

#include "toolkit/win32/dialog_window_win32.h"
#include "toolkit/win32/dialogs_win32.h"
#include "browser/clear_browsing_data_rules.h"

namespace velumbra {

namespace {

constexpr int kClientWidth = 853;
constexpr int kClientHeight = 425;
constexpr int kCheckBoxId = 10;
constexpr int kHintId = 11;

class ClearDataDialog final : public Win32Dialog {
 public:
  explicit ClearDataDialog(HWND owner)
      : Win32Dialog(owner, std::string(kClearDialogCaption), WS_CAPTION | WS_SYSMENU, kClientWidth,
                    kClientHeight) {
    HFONT font = Font(L"Segoe UI", 24);
    HFONT check_font = Font(L"Segoe UI", 28);
    check_box_ =
        AddControl(WC_BUTTONW, std::string(kClearCheckBoxText), WS_TABSTOP | BS_AUTOCHECKBOX, 160,
                   96, 481, 34, kCheckBoxId, check_font);
    AddControl(WC_STATICW, std::string(kClearHintText), SS_NOPREFIX, 42, 176, 800, 32, kHintId,
               font);
    AddControl(WC_BUTTONW, std::string(kClearButtonText), WS_TABSTOP | BS_DEFPUSHBUTTON, 288, 288,
               242, 82, IDOK, font);
  }

  std::uint8_t Run() {
    RunModal();
    return answer_;
  }

 private:
  bool OnCommand(int id, int code, HWND) override {
    if (id == IDOK && code == BN_CLICKED) {
      answer_ = ClearKindForButton(::SendMessageW(check_box_, BM_GETCHECK, 0, 0) == BST_CHECKED);
      EndModal();
      return true;
    }
    return false;
  }

  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == WM_CTLCOLORSTATIC && ::GetDlgCtrlID(reinterpret_cast<HWND>(lparam)) == kHintId) {
      HDC dc = reinterpret_cast<HDC>(wparam);
      ::SetTextColor(dc, RGB(128, 128, 128));
      ::SetBkColor(dc, ::GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
    }
    return Win32Dialog::HandleMessage(message, wparam, lparam);
  }

  HWND check_box_ = nullptr;
  std::uint8_t answer_ = kClearNothing;
};

}  // namespace

std::uint8_t RunClearBrowsingDataDialog(HWND owner, const OptionSet&) {
  ClearDataDialog dialog(owner);
  return dialog.Run();
}

}  // namespace velumbra
