#include <windows.h>
// After windows.h, which the common controls' header needs first.
#include <commctrl.h>

#include <utility>

#include "platform/win_text.h"
#include "toolkit/win32/dialog_window_win32.h"
#include "toolkit/win32/dialogs_win32.h"
#include "update/update_texts.h"

namespace velumbra {

namespace {

constexpr int kBarSteps = 1000;
constexpr int kBarId = 50;
constexpr int kCountId = 51;

class Win32UpdateProgressWindow final : public UpdateProgressWindow, private Win32Dialog {
 public:
  Win32UpdateProgressWindow(HWND owner, const UpdateProgressDescription& window,
                            std::function<void()> on_cancel)
      : Win32Dialog(owner, window.window), on_cancel_(std::move(on_cancel)) {
    AddText(window.downloading, SS_NOPREFIX, 0);
    bar_ = AddControl(PROGRESS_CLASSW, "", 0, window.bar, kBarId, nullptr);
    ::SendMessageW(bar_, PBM_SETRANGE32, 0, kBarSteps);
    count_ = AddText(window.count, SS_NOPREFIX, kCountId);
    AddControl(WC_BUTTONW, window.cancel_button.text, WS_TABSTOP | BS_DEFPUSHBUTTON,
               window.cancel_button.place, IDCANCEL, WindowFont());
    ShowModeless();
  }
  Win32UpdateProgressWindow(const Win32UpdateProgressWindow&) = delete;
  Win32UpdateProgressWindow& operator=(const Win32UpdateProgressWindow&) = delete;

  void SetProgress(std::uint64_t done, std::uint64_t total) override {
    const auto step = total == 0 ? 0 : static_cast<WPARAM>(done * kBarSteps / total);
    ::SendMessageW(bar_, PBM_SETPOS, step, 0);
    ::SetWindowTextW(count_, platform::Utf8ToWide(UpdateProgressCount(done, total)).c_str());
  }

 private:
  void Cancel() {
    if (!on_cancel_) return;
    auto once = std::move(on_cancel_);
    on_cancel_ = nullptr;
    once();
  }

  // The window stays until its owner has stopped the download and destroys it.
  bool OnCommand(int id, int code, HWND) override {
    if (id == IDCANCEL && (code == BN_CLICKED || code == 0)) {
      Cancel();
      return true;
    }
    return false;
  }

  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == WM_CLOSE) {
      Cancel();
      return 0;
    }
    return Win32Dialog::HandleMessage(message, wparam, lparam);
  }

  std::function<void()> on_cancel_;
  HWND bar_ = nullptr;
  HWND count_ = nullptr;
};

}  // namespace

std::unique_ptr<UpdateProgressWindow> ShowWin32UpdateProgress(
    HWND owner, const UpdateProgressDescription& window, std::function<void()> on_cancel) {
  return std::make_unique<Win32UpdateProgressWindow>(owner, window, std::move(on_cancel));
}

}  // namespace velumbra
