/*
 * Shows a notification-area icon owned by a hidden top-level window, which receives the shell's
 * callback messages. Events on the icon become TrayMenuCommand values passed to the caller's
 * callback. A left-button release raises IconClick, and a right-click shows a popup menu built
 * from TrayMenuItems for the given language. The icon is added and removed through SetVisible,
 * added again when the shell broadcasts TaskbarCreated, and removed on destruction.
 */
#include "toolkit/win32/tray_icon_win32.h"

#include <windows.h>
// After windows.h, which the shell's header needs first.
#include <shellapi.h>

#include <vector>

#include "app/tray_rules.h"
#include "platform/win_text.h"
#include "toolkit/win32/window_base_win32.h"

namespace velumbra {

namespace {

constexpr const wchar_t* kTrayWindowClass = L"VelumbraTrayWindow";
constexpr UINT kIconId = 1;

class Win32TrayIcon final : public TrayIcon, private Win32Window {
 public:
  // The window must exist before SetVisible is called, because IconData gives its handle to the
  // shell as the callback target.
  Win32TrayIcon(const std::string& tip, std::int32_t language_id,
                std::function<void(TrayMenuCommand)> on_command)
      : tip_(platform::Utf8ToWide(tip)),
        items_(TrayMenuItems(language_id)),
        on_command_(std::move(on_command)),
        taskbar_created_(::RegisterWindowMessageW(L"TaskbarCreated")) {
    RegisterWindowClass(kTrayWindowClass);
    // A hidden top-level window: the menu needs a window that can come to the foreground.
    Create(kTrayWindowClass, WS_EX_TOOLWINDOW, WS_POPUP, tip_, nullptr, 0, 0, 0, 0);
  }

  ~Win32TrayIcon() override { SetVisible(false); }

  void SetVisible(bool visible) override {
    // Repeated calls with the same state do nothing. added_ is set only when an add succeeds, so a
    // refused add can be tried again.
    if (visible == added_) return;
    NOTIFYICONDATAW data = IconData();
    if (visible) {
      added_ = ::Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    } else {
      ::Shell_NotifyIconW(NIM_DELETE, &data);
      added_ = false;
    }
  }

 private:
  NOTIFYICONDATAW IconData() const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = hwnd();
    data.uID = kIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kTrayCallbackMessage;
    data.hIcon = ApplicationIcon(::GetSystemMetrics(SM_CXSMICON));
    // A tip longer than the fixed buffer is truncated, leaving room for the terminator.
    lstrcpynW(data.szTip, tip_.c_str(), static_cast<int>(std::size(data.szTip)));
    return data;
  }

  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == kTrayCallbackMessage) {
      // The low word of lparam carries the event that happened on the icon.
      switch (LOWORD(lparam)) {
        case WM_LBUTTONUP:
          Raise(TrayMenuCommand::IconClick);
          break;
        case WM_RBUTTONUP:
        case WM_CONTEXTMENU:
          ShowMenu();
          break;
        default:
          break;
      }
      return 0;
    }
    if (message == WM_COMMAND) {
      const UINT id = LOWORD(wparam);
      // Menu ids are kTrayCommandBase plus the item's position, so subtracting the base gives the
      // index into items_. Ids outside that range are ignored.
      if (id >= kTrayCommandBase && id < kTrayCommandBase + items_.size()) {
        Raise(items_[id - kTrayCommandBase].command);
      }
      return 0;
    }
    // Explorer restarted: the icon has to be added again.
    if (message == taskbar_created_ && added_) {
      // added_ is cleared first so that SetVisible does not return early and instead adds the icon
      // again.
      added_ = false;
      SetVisible(true);
      return 0;
    }
    return Win32Window::HandleMessage(message, wparam, lparam);
  }

  void Raise(TrayMenuCommand command) {
    if (on_command_) on_command_(command);
  }

  // The menu's command comes back as WM_COMMAND to this window, the same way a test drives it.
  void ShowMenu() {
    HMENU menu = ::CreatePopupMenu();
    for (std::size_t position = 0; position < items_.size(); ++position) {
      const TrayMenuItem& item = items_[position];
      if (item.command == TrayMenuCommand::Separator) {
        ::AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      } else {
        ::AppendMenuW(menu, MF_STRING, kTrayCommandBase + position,
                      platform::Utf8ToWide(item.caption).c_str());
      }
    }
    POINT cursor{};
    ::GetCursorPos(&cursor);
    ::SetForegroundWindow(hwnd());
    ::TrackPopupMenu(menu, TPM_RIGHTBUTTON | TPM_BOTTOMALIGN, cursor.x, cursor.y, 0, hwnd(),
                     nullptr);
    ::PostMessageW(hwnd(), WM_NULL, 0, 0);
    ::DestroyMenu(menu);
  }

  std::wstring tip_;
  std::vector<TrayMenuItem> items_;
  std::function<void(TrayMenuCommand)> on_command_;
  UINT taskbar_created_ = 0;
  bool added_ = false;
};

}  // namespace

std::unique_ptr<TrayIcon> CreateWin32TrayIcon(const std::string& tip, std::int32_t language_id,
                                              std::function<void(TrayMenuCommand)> on_command) {
  return std::make_unique<Win32TrayIcon>(tip, language_id, std::move(on_command));
}

}  // namespace velumbra
