#include "toolkit/win32/dialog_window_win32.h"

#include "toolkit/win32/win32_frame_rules.h"
#include "platform/win_text.h"

namespace velumbra {

namespace {

constexpr const wchar_t* kDialogClass = L"VelumbraDialog";

int MonitorDpi(HWND owner) {
  if (owner != nullptr) return static_cast<int>(::GetDpiForWindow(owner));
  return static_cast<int>(::GetDpiForSystem());
}

}  // namespace

Win32Dialog::Win32Dialog(HWND owner, const std::string& caption, DWORD style, int client_width,
                         int client_height)
    : owner_(owner), dpi_(MonitorDpi(owner)) {
  RegisterWindowClass(kDialogClass, 0, ::GetSysColorBrush(COLOR_BTNFACE));
  RECT outer{0, 0, Scale(client_width), Scale(client_height)};
  const DWORD ex_style = WS_EX_DLGMODALFRAME | WS_EX_CONTROLPARENT;
  ::AdjustWindowRectEx(&outer, style, FALSE, ex_style);
  Create(kDialogClass, ex_style, style | WS_POPUP | WS_CLIPCHILDREN, platform::Utf8ToWide(caption),
         owner, 0, 0, outer.right - outer.left, outer.bottom - outer.top);
  // No icon in the caption of a dialog.
  ::SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, 0);
  ::SendMessageW(hwnd(), WM_SETICON, ICON_BIG, 0);
}

Win32Dialog::~Win32Dialog() {
  if (hwnd() != nullptr) ::DestroyWindow(hwnd());
  for (HFONT font : fonts_) ::DeleteObject(font);
}

int Win32Dialog::Scale(int design_units) const { return ScaleDesignUnits(design_units, dpi_); }

HFONT Win32Dialog::Font(const wchar_t* face, int design_height, bool bold) {
  HFONT font = ::CreateFontW(-Scale(design_height), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE,
                             FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             CLEARTYPE_QUALITY, DEFAULT_PITCH, face);
  fonts_.push_back(font);
  return font;
}

HWND Win32Dialog::AddControl(const wchar_t* window_class, const std::string& text, DWORD style,
                             int x, int y, int width, int height, int id, HFONT font) {
  HWND control = ::CreateWindowExW(
      0, window_class, platform::Utf8ToWide(text).c_str(), WS_CHILD | WS_VISIBLE | style, Scale(x),
      Scale(y), Scale(width), Scale(height), hwnd(),
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleW(nullptr), nullptr);
  if (font != nullptr) ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return control;
}

std::wstring Win32Dialog::TextOf(HWND control) const {
  std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      ::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
  return text;
}

void Win32Dialog::CentreOverOwner() {
  RECT dialog{};
  ::GetWindowRect(hwnd(), &dialog);
  RECT area{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
  if (owner_ != nullptr && ::IsWindowVisible(owner_)) ::GetWindowRect(owner_, &area);
  const int width = dialog.right - dialog.left;
  const int height = dialog.bottom - dialog.top;
  ::SetWindowPos(hwnd(), nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A WM_QUIT that arrives meanwhile ends this loop and is posted again for the outer one.
void Win32Dialog::RunModal() {
  CentreOverOwner();
  const bool owner_was_enabled = owner_ != nullptr && ::IsWindowEnabled(owner_);
  if (owner_was_enabled) ::EnableWindow(owner_, FALSE);
  ::ShowWindow(hwnd(), SW_SHOW);
  ::SetForegroundWindow(hwnd());
  MSG message{};
  while (!ended_ && hwnd() != nullptr) {
    const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) ::PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    if (!::IsDialogMessageW(hwnd(), &message)) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
  if (owner_was_enabled) ::EnableWindow(owner_, TRUE);
  if (hwnd() != nullptr) ::ShowWindow(hwnd(), SW_HIDE);
  if (owner_ != nullptr && ::IsWindowVisible(owner_)) ::SetActiveWindow(owner_);
}

void Win32Dialog::ShowModeless() {
  CentreOverOwner();
  ::ShowWindow(hwnd(), SW_SHOW);
}

LRESULT Win32Dialog::HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
      EndModal();
      return 0;
    case WM_COMMAND:
      if (OnCommand(LOWORD(wparam), HIWORD(wparam), reinterpret_cast<HWND>(lparam))) return 0;
      // Esc in IsDialogMessage arrives as IDCANCEL: the same as the close box.
      if (LOWORD(wparam) == IDCANCEL) {
        EndModal();
        return 0;
      }
      break;
    default:
      break;
  }
  return Win32Window::HandleMessage(message, wparam, lparam);
}

}  // namespace velumbra
