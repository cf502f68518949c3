#include "toolkit/win32/window_base_win32.h"

#include <stdexcept>

namespace velumbra {

Win32Window::~Win32Window() {
  if (hwnd_ == nullptr) return;
  // The object is going: no message may reach it any more.
  ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
  ::DestroyWindow(hwnd_);
}

void Win32Window::RegisterWindowClass(const wchar_t* class_name, UINT class_style,
                                      HBRUSH background) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof(existing);
  if (::GetClassInfoExW(::GetModuleHandleW(nullptr), class_name, &existing)) return;
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.style = class_style;
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = ::GetModuleHandleW(nullptr);
  window_class.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = background;
  window_class.hIcon = ApplicationIcon(::GetSystemMetrics(SM_CXICON));
  window_class.hIconSm = ApplicationIcon(::GetSystemMetrics(SM_CXSMICON));
  window_class.lpszClassName = class_name;
  if (::RegisterClassExW(&window_class) == 0) {
    throw std::runtime_error("Cannot register a window class");
  }
}

void Win32Window::Create(const wchar_t* class_name, DWORD ex_style, DWORD style,
                         const std::wstring& title, HWND parent, int x, int y, int width,
                         int height) {
  ::CreateWindowExW(ex_style, class_name, title.c_str(), style, x, y, width, height, parent,
                    nullptr, ::GetModuleHandleW(nullptr), this);
  if (hwnd_ == nullptr) throw std::runtime_error("Cannot create a window");
}

LRESULT Win32Window::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  return ::DefWindowProcW(hwnd_, message, wparam, lparam);
}

LRESULT CALLBACK Win32Window::WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* self =
        static_cast<Win32Window*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    self->hwnd_ = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return ::DefWindowProcW(hwnd, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    const LRESULT result = self->HandleMessage(message, wparam, lparam);
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
    self->OnWindowGone();
    return result;
  }
  return self->HandleMessage(message, wparam, lparam);
}

HICON ApplicationIcon(int size_pixels) {
  auto* icon = static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), L"MAINICON", IMAGE_ICON,
                                               size_pixels, size_pixels, LR_SHARED));
  if (icon != nullptr) return icon;
  return static_cast<HICON>(
      ::LoadImageW(nullptr, IDI_APPLICATION, IMAGE_ICON, 0, 0, LR_SHARED | LR_DEFAULTSIZE));
}

}  // namespace velumbra
