#include "toolkit/win32/tab_page_win32.h"

namespace velumbra {

namespace {

constexpr const wchar_t* kTabPageClass = L"TFormPage";

}  // namespace

Win32TabPage::Win32TabPage(HWND parent, const RECT& bounds, const WebView2Engine& engine) {
  static const HBRUSH cream = ::CreateSolidBrush(RGB(255, 251, 240));
  RegisterWindowClass(kTabPageClass, 0, cream);
  Create(kTabPageClass, 0, WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, L"WebView", parent,
         bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
  browser_ = CreateWin32BrowserControl(hwnd(), ClientArea(), engine);
}

// The engine leaves before its window goes.
Win32TabPage::~Win32TabPage() { browser_.reset(); }

void Win32TabPage::Place(const RECT& bounds, bool shown) {
  ::SetWindowPos(hwnd(), HWND_TOP, bounds.left, bounds.top, bounds.right - bounds.left,
                 bounds.bottom - bounds.top, SWP_NOACTIVATE | (shown ? SWP_SHOWWINDOW : 0));
  if (!shown) ::ShowWindow(hwnd(), SW_HIDE);
  browser_->SetBounds(ClientArea());
}

RECT Win32TabPage::ClientArea() const {
  RECT client{};
  ::GetClientRect(hwnd(), &client);
  return client;
}

}  // namespace velumbra
