// A Win32 window owned by a C++ object: the window procedure forwards every message to the
// object's HandleMessage. Destroying the object destroys the window.
#pragma once

#include <windows.h>

#include <string>

namespace velumbra {

class Win32Window {
 public:
  Win32Window() = default;
  virtual ~Win32Window();
  Win32Window(const Win32Window&) = delete;
  Win32Window& operator=(const Win32Window&) = delete;

  HWND hwnd() const { return hwnd_; }

 protected:
  // Registers `class_name` once per process with this procedure.
  static void RegisterWindowClass(const wchar_t* class_name, UINT class_style = 0,
                                  HBRUSH background = nullptr);
  void Create(const wchar_t* class_name, DWORD ex_style, DWORD style, const std::wstring& title,
              HWND parent, int x = CW_USEDEFAULT, int y = CW_USEDEFAULT, int width = CW_USEDEFAULT,
              int height = CW_USEDEFAULT);
  // Everything not handled goes to DefWindowProcW.
  virtual LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam);
  // Called once the window is gone (after WM_NCDESTROY); hwnd() is null then.
  virtual void OnWindowGone() {}

 private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

  HWND hwnd_ = nullptr;
};

// The application's main icon, or the system's default application icon.
HICON ApplicationIcon(int size_pixels);

}  // namespace velumbra
