#include "toolkit/win32/hotkeys_win32.h"

#include <windows.h>
#undef AddAtom  // the atom table's method, not the system's macro

#include <string>

#include "platform/win_text.h"
#include "toolkit/win32/window_base_win32.h"

namespace velumbra {

namespace {

constexpr const wchar_t* kHotKeyWindowClass = L"VelumbraHotKeyWindow";

class Win32HotKeyRegistrar final : public HotKeyRegistrar, private Win32Window {
 public:
  explicit Win32HotKeyRegistrar(DesktopToolkit::HotKeyPressed on_pressed)
      : on_pressed_(std::move(on_pressed)) {
    RegisterWindowClass(kHotKeyWindowClass);
    Create(kHotKeyWindowClass, 0, 0, L"", HWND_MESSAGE, 0, 0, 0, 0);
  }

  bool RegisterHotKey(std::uint16_t id, std::uint32_t modifiers,
                      std::uint32_t virtual_key) override {
    return ::RegisterHotKey(hwnd(), id, modifiers, virtual_key) != FALSE;
  }

  bool UnregisterHotKey(std::uint16_t id) override {
    return ::UnregisterHotKey(hwnd(), id) != FALSE;
  }

 private:
  // WM_HOTKEY carries the identifier in wParam, the modifiers and the key in lParam; it goes
  // on to the default procedure afterwards.
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == WM_HOTKEY && on_pressed_) {
      on_pressed_(static_cast<std::uint16_t>(wparam), LOWORD(lparam), HIWORD(lparam));
    }
    return Win32Window::HandleMessage(message, wparam, lparam);
  }

  DesktopToolkit::HotKeyPressed on_pressed_;
};

}  // namespace

std::unique_ptr<HotKeyRegistrar> CreateWin32HotKeyRegistrar(
    DesktopToolkit::HotKeyPressed on_pressed) {
  return std::make_unique<Win32HotKeyRegistrar>(std::move(on_pressed));
}

std::uint16_t Win32GlobalAtoms::AddAtom(std::string_view name) {
  return ::GlobalAddAtomW(platform::Utf8ToWide(name).c_str());
}

void Win32GlobalAtoms::DeleteAtom(std::uint16_t atom) { ::GlobalDeleteAtom(atom); }

}  // namespace velumbra
