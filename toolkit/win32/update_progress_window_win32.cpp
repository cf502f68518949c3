#include <windows.h>
// After windows.h, which the common controls' header needs first.
#include <commctrl.h>

#include <utility>

#include "toolkit/win32/dialog_window_win32.h"
#include "toolkit/win32/dialogs_win32.h"
#include "platform/win_text.h"

namespace velumbra {

namespace {

// In design units at 192 dpi.
constexpr int kClientWidth = 720;
constexpr int kClientHeight = 300;
constexpr int kFontHeight = 24;
constexpr RECT kDownloading{40, 36, 40 + 640, 36 + 40};
constexpr RECT kBar{40, 86, 40 + 640, 86 + 48};
constexpr RECT kCount{40, 140, 40 + 640, 140 + 36};
constexpr RECT kCancelButton{250, 196, 250 + 220, 196 + 76};
constexpr int kBarSteps = 1000;
constexpr int kBarId = 50;
constexpr int kCountId = 51;

class Win32UpdateProgressWindow final : public UpdateProgressWindow, private Win32Dialog {
 public:
  Win32UpdateProgressWindow(HWND owner, const UpdateProgressTexts& texts,
                            std::function<void()> on_cancel)
      : Win32Dialog(owner, texts.caption, WS_CAPTION | WS_SYSMENU, kClientWidth, kClientHeight),
        on_cancel_(std::move(on_cancel)) {
    HFONT font = Font(L"Segoe UI", kFontHeight);
    Add(WC_STATICW, texts.downloading, SS_NOPREFIX, kDownloading, 0, font);
    bar_ = Add(PROGRESS_CLASSW, "", 0, kBar, kBarId, nullptr);
    ::SendMessageW(bar_, PBM_SETRANGE32, 0, kBarSteps);
    count_ = Add(WC_STATICW, "", SS_NOPREFIX | SS_CENTER, kCount, kCountId, font);
    Add(WC_BUTTONW, texts.cancel_button, WS_TABSTOP | BS_DEFPUSHBUTTON, kCancelButton, IDCANCEL,
        font);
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
  HWND Add(const wchar_t* window_class, const std::string& text, DWORD style, const RECT& place,
           int id, HFONT font) {
    return AddControl(window_class, text, style, place.left, place.top, place.right - place.left,
                      place.bottom - place.top, id, font);
  }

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

std::unique_ptr<UpdateProgressWindow> ShowWin32UpdateProgress(HWND owner, const OptionSet&,
                                                              const UpdateProgressTexts& texts,
                                                              std::function<void()> on_cancel) {
  return std::make_unique<Win32UpdateProgressWindow>(owner, texts, std::move(on_cancel));
}

}  // namespace velumbra
