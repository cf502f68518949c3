#include "toolkit/win32/main_window_win32.h"

#include <shellscalingapi.h>

#include <string>
#include <utility>

#include "extras/log_file.h"
#include "platform/win_text.h"
#include "toolkit/win32/tab_strip_win32.h"
#include "toolkit/win32/web_view_win32.h"
#include "toolkit/win32/win32_frame_rules.h"
#include "toolkit/win32/window_base_win32.h"
#include "toolkit/win32/window_theme_win32.h"

namespace velumbra {

namespace {

constexpr const wchar_t* kMainWindowClass = L"TBase_APP_Form";
constexpr const wchar_t* kPageLoadedProperty = L"VelumbraPageLoaded";
constexpr DWORD kExcludeFromCapture = 0x11;  // WDA_EXCLUDEFROMCAPTURE

// Design size of the window until the options give one: client 1272 x 849 at 192 dpi.
constexpr int kDesignClientWidth = 1272;
constexpr int kDesignClientHeight = 849;

class Win32MainWindow final : public MainWindowView, private Win32Window {
 public:
  Win32MainWindow(HWND application_window, const std::string& style_name, WebView2Engine engine,
                  std::function<void()> on_new_version_message)
      : application_window_(application_window),
        application_style_(style_name),
        engine_(std::move(engine)),
        on_new_version_message_(std::move(on_new_version_message)) {
    RegisterWindowClass(kMainWindowClass, CS_DBLCLKS);
    frame_ = {.resizable = true, .minimize_button = true, .maximize_button = true};
    const Win32FrameStyle style = MainFrameStyle(frame_);
    Create(kMainWindowClass, style.ex_style, style.style, L"", application_window);
    const int dpi = static_cast<int>(::GetDpiForWindow(hwnd()));
    RECT outer{0, 0, ScaleDesignUnits(kDesignClientWidth, dpi),
               ScaleDesignUnits(kDesignClientHeight, dpi)};
    ::AdjustWindowRectEx(&outer, style.style, FALSE, style.ex_style);
    ::SetWindowPos(hwnd(), nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    font_ = CreateUiFont(dpi);
    ::SendMessageW(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    tab_strip_ = std::make_unique<Win32TabStrip>(hwnd(), font_, dpi, engine_, events_);
    theme_.Apply(hwnd(), application_style_);
  }

  ~Win32MainWindow() override {
    events_ = {};
    window_browser_ = nullptr;  // its owner, the window's logic, has gone first
    tab_strip_.reset();
    if (hwnd() != nullptr) ::RemovePropW(hwnd(), kPageLoadedProperty);
    if (font_ != nullptr) ::DeleteObject(font_);
  }

  HWND handle() const { return hwnd(); }

  void SetEvents(MainWindowEvents events) override { events_ = std::move(events); }

  void SetSize(int width, int height) override {
    if (width <= 0 || height <= 0) return;
    ::SetWindowPos(hwnd(), nullptr, 0, 0, width, height,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  void SetBounds(const WindowRect& bounds) override {
    ::SetWindowPos(hwnd(), nullptr, bounds.left, bounds.top, bounds.width, bounds.height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
  }

  // The monitor the window is on; before its first show that is the primary monitor, where
  // the window appears.
  WindowRect ScreenBounds() const override {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    const DWORD fallback = shown_once_ ? MONITOR_DEFAULTTONEAREST : MONITOR_DEFAULTTOPRIMARY;
    HMONITOR handle = shown_once_ ? ::MonitorFromWindow(hwnd(), fallback)
                                  : ::MonitorFromPoint(POINT{0, 0}, fallback);
    if (!::GetMonitorInfoW(handle, &monitor)) {
      return {0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    }
    const RECT& area = monitor.rcMonitor;
    return {area.left, area.top, area.right - area.left, area.bottom - area.top};
  }

  // The normal (restored) rectangle while maximised or minimised, as the saved position wants.
  WindowRect Bounds() const override {
    RECT rect{};
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    if (!::IsZoomed(hwnd()) && !::IsIconic(hwnd())) {
      ::GetWindowRect(hwnd(), &rect);
    } else if (::GetWindowPlacement(hwnd(), &placement)) {
      rect = placement.rcNormalPosition;
    }
    return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
  }

  void SetResizable(bool resizable) override {
    frame_.resizable = resizable;
    ApplyFrameStyle();
  }

  void SetKeepOnTop(bool on_top) override {
    frame_.keep_on_top = on_top;
    ::SetWindowPos(hwnd(), on_top ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                   SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  }

  void SetMaximized(bool maximized) override {
    maximized_ = maximized;
    if (::IsWindowVisible(hwnd())) ::ShowWindow(hwnd(), maximized ? SW_MAXIMIZE : SW_RESTORE);
  }

  void SetFullscreen(bool fullscreen) override {
    frame_.fullscreen = fullscreen;
    ApplyFrameStyle();
    if (fullscreen) SetMaximized(true);
  }

  void SetCaption(const std::string& caption) override {
    ::SetWindowTextW(hwnd(), platform::Utf8ToWide(caption).c_str());
  }

  void SetTitleButtons(bool minimize, bool maximize) override {
    frame_.minimize_button = minimize;
    frame_.maximize_button = maximize;
    ApplyFrameStyle();
  }

  void SetTheme(const std::string& theme_name) override {
    theme_.Apply(hwnd(), theme_name.empty() ? application_style_ : theme_name);
  }

  bool SetExcludedFromCapture(bool excluded) override {
    if (::SetWindowDisplayAffinity(hwnd(), excluded ? kExcludeFromCapture : WDA_NONE)) return true;
    DebugLog("SetWindowDisplayAffinity failed: " + std::to_string(::GetLastError()));
    return false;
  }

  void AppendSystemMenuSeparator() override {
    ::AppendMenuW(::GetSystemMenu(hwnd(), FALSE), MF_SEPARATOR, 0, nullptr);
  }

  void AppendSystemMenuItem(int command_id, const std::string& text) override {
    ::AppendMenuW(::GetSystemMenu(hwnd(), FALSE), MF_STRING, static_cast<UINT_PTR>(command_id),
                  platform::Utf8ToWide(text).c_str());
  }

  int CurrentScalePercent() const override {
    DEVICE_SCALE_FACTOR factor = DEVICE_SCALE_FACTOR_INVALID;
    HMONITOR monitor = ::MonitorFromWindow(hwnd(), MONITOR_DEFAULTTONEAREST);
    if (SUCCEEDED(::GetScaleFactorForMonitor(monitor, &factor)) &&
        factor != DEVICE_SCALE_FACTOR_INVALID) {
      return static_cast<int>(factor);
    }
    return ::MulDiv(static_cast<int>(::GetDpiForWindow(hwnd())), 100, USER_DEFAULT_SCREEN_DPI);
  }

  std::unique_ptr<BrowserControl> CreateWindowBrowser() override {
    auto browser = CreateWin32BrowserControl(hwnd(), ClientRect(), engine_);
    window_browser_ = browser.get();
    return browser;
  }

  TabStripView& TabStrip() override { return *tab_strip_; }

  void Show() override {
    if (::IsWindowVisible(hwnd())) return;
    if (!shown_once_) {
      shown_once_ = true;
      // The application window carries the taskbar button from the first show on.
      ::ShowWindow(application_window_, SW_SHOWNOACTIVATE);
    }
    ::ShowWindow(hwnd(), maximized_ ? SW_SHOWMAXIMIZED : SW_SHOW);
    // Without a caption the window manager may leave a maximised pop-up at its size: full
    // screen covers the monitor explicitly.
    if (frame_.fullscreen) CoverMonitor();
    ::SetForegroundWindow(hwnd());
    LayOut();
    if (events_.OnShow) events_.OnShow();
    SetBrowsersShown(IsShownOnScreen());
    FocusBrowser();
  }

  void Hide() override {
    if (!::IsWindowVisible(hwnd())) return;
    ::ShowWindow(hwnd(), SW_HIDE);
    SetBrowsersShown(false);
    if (events_.OnHide) events_.OnHide();
  }

  bool IsVisible() const override { return ::IsWindowVisible(hwnd()) != FALSE; }

  void SetTaskbarButton(bool present) override {
    const auto ex_style =
        static_cast<std::uint32_t>(::GetWindowLongPtrW(application_window_, GWL_EXSTYLE));
    ::SetWindowLongPtrW(application_window_, GWL_EXSTYLE,
                        static_cast<LONG_PTR>(TaskbarButtonExStyle(ex_style, present)));
    ::SetWindowPos(application_window_, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  void BringToFront() override {
    if (::IsIconic(application_window_)) ::ShowWindow(application_window_, SW_RESTORE);
    if (::IsIconic(hwnd())) ::ShowWindow(hwnd(), SW_RESTORE);
    ::SetForegroundWindow(hwnd());
  }

  void Close() override { ::SendMessageW(hwnd(), WM_CLOSE, 0, 0); }

  void MarkPageLoaded() override {
    ::SetPropW(hwnd(), kPageLoadedProperty, reinterpret_cast<HANDLE>(1));
  }

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    LRESULT answer = 0;
    if (tab_strip_ && tab_strip_->HandleParentMessage(message, wparam, lparam, answer)) {
      return answer;
    }
    switch (message) {
      case WM_CLOSE:
        if (!events_.OnCloseQuery || events_.OnCloseQuery()) ::DestroyWindow(hwnd());
        return 0;
      case WM_QUERYENDSESSION:
        return (!events_.OnCloseQuery || events_.OnCloseQuery()) ? TRUE : FALSE;
      case WM_DESTROY:
        // The tab pages' engines close while their windows still exist.
        if (tab_strip_) tab_strip_->CloseBrowsers();
        if (events_.OnDestroy) events_.OnDestroy();
        return 0;
      case WM_ACTIVATE: {
        // The default handling focuses the window itself: the page takes the keyboard after.
        const LRESULT activated = Win32Window::HandleMessage(message, wparam, lparam);
        if (LOWORD(wparam) != WA_INACTIVE && HIWORD(wparam) == 0) {
          SetBrowsersShown(IsShownOnScreen());
          FocusBrowser();
        }
        return activated;
      }
      case WM_SETFOCUS:
        FocusBrowser();
        return 0;
      case WM_MOVE:
        if (window_browser_ != nullptr) window_browser_->NotifyParentMoved();
        if (tab_strip_) tab_strip_->NotifyParentMoved();
        return 0;
      case WM_SHOWWINDOW:
        // Shown or hidden with the application window, when it is minimised or restored.
        if (lparam == SW_PARENTCLOSING || lparam == SW_PARENTOPENING) {
          SetBrowsersShown(wparam != FALSE && !::IsIconic(hwnd()));
        }
        break;
      case WM_SYSCOMMAND:
        // The commands the shell appended are compared whole: their low bits are their own.
        if (IsAppendedCommand(wparam)) {
          if (events_.OnSystemCommand) events_.OnSystemCommand(static_cast<int>(wparam));
          return 0;
        }
        // Minimising goes through the application window, which takes its owned windows along.
        if ((wparam & 0xFFF0) == SC_MINIMIZE) {
          ::ShowWindow(application_window_, SW_MINIMIZE);
          SetBrowsersShown(IsShownOnScreen());
          return 0;
        }
        break;
      case kNewVersionMessage:
        if (on_new_version_message_) on_new_version_message_();
        return 0;
      case WM_SIZE:
        LayOut();
        SetBrowsersShown(wparam != SIZE_MINIMIZED && IsShownOnScreen());
        return 0;
      case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        ::SetWindowPos(hwnd(), nullptr, suggested->left, suggested->top,
                       suggested->right - suggested->left, suggested->bottom - suggested->top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
      }
      case WM_ERASEBKGND:
        if (theme_.background() != nullptr) {
          const RECT client = ClientRect();
          ::FillRect(reinterpret_cast<HDC>(wparam), &client, theme_.background());
          return 1;
        }
        break;
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORSTATIC:
        if (theme_.background() != nullptr) {
          return reinterpret_cast<LRESULT>(theme_.background());
        }
        break;
      default:
        break;
    }
    return Win32Window::HandleMessage(message, wparam, lparam);
  }

  bool IsAppendedCommand(WPARAM command) const {
    HMENU menu = ::GetSystemMenu(hwnd(), FALSE);
    MENUITEMINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_ID;
    return command < SC_SIZE &&
           ::GetMenuItemInfoW(menu, static_cast<UINT>(command), FALSE, &info) != FALSE;
  }

  RECT ClientRect() const {
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    return client;
  }

  // Visible, and neither the window nor the application window (which takes it along) is
  // minimised.
  bool IsShownOnScreen() const {
    return ::IsWindowVisible(hwnd()) && !::IsIconic(hwnd()) && !::IsIconic(application_window_);
  }

  // The engines render only while the window is on the screen.
  void SetBrowsersShown(bool shown) {
    if (window_browser_ != nullptr) window_browser_->SetShownByWindow(shown);
    if (tab_strip_) tab_strip_->SetWindowShown(shown);
  }

  // Keys reach a page only while its engine has the focus: the single browser or the active
  // tab's takes it whenever the window gets it.
  void FocusBrowser() {
    if (window_browser_ != nullptr) window_browser_->Focus();
    if (tab_strip_) tab_strip_->FocusActivePage();
  }

  // The single browser's engine draws into this window itself; the tab strip fills it
  // otherwise.
  void LayOut() {
    if (window_browser_ != nullptr) window_browser_->SetBounds(ClientRect());
    if (tab_strip_) tab_strip_->LayOut();  // none yet while the window is being made
  }

  void ApplyFrameStyle() {
    const Win32FrameStyle frame = MainFrameStyle(frame_);
    constexpr LONG_PTR kKept = WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE | WS_DISABLED;
    const LONG_PTR kept = ::GetWindowLongPtrW(hwnd(), GWL_STYLE) & kKept;
    ::SetWindowLongPtrW(hwnd(), GWL_STYLE, static_cast<LONG_PTR>(frame.style) | kept);
    ::SetWindowPos(hwnd(), nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  }

  void CoverMonitor() {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!::GetMonitorInfoW(::MonitorFromWindow(hwnd(), MONITOR_DEFAULTTONEAREST), &monitor)) return;
    const RECT& area = monitor.rcMonitor;
    ::SetWindowPos(hwnd(), nullptr, area.left, area.top, area.right - area.left,
                   area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }

  static HFONT CreateUiFont(int dpi) {
    // Segoe UI at 9 points, the form's font.
    return ::CreateFontW(-::MulDiv(9, dpi, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                         DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                         CLEARTYPE_QUALITY, DEFAULT_PITCH, L"Segoe UI");
  }

  HWND application_window_ = nullptr;
  std::string application_style_;
  MainWindowEvents events_;
  WebView2Engine engine_;
  std::function<void()> on_new_version_message_;
  MainFrameOptions frame_;
  bool maximized_ = false;
  bool shown_once_ = false;
  Win32BrowserControl* window_browser_ = nullptr;  // owned by the window's logic
  std::unique_ptr<Win32TabStrip> tab_strip_;
  Win32WindowTheme theme_;
  HFONT font_ = nullptr;
};

}  // namespace

std::unique_ptr<MainWindowView> CreateWin32MainWindow(
    HWND application_window, const std::string& style_name, WebView2Engine engine,
    std::function<void()> on_new_version_message) {
  return std::make_unique<Win32MainWindow>(application_window, style_name, std::move(engine),
                                           std::move(on_new_version_message));
}

HWND Win32MainWindowHandle(const MainWindowView& view) {
  return static_cast<const Win32MainWindow&>(view).handle();
}

}  // namespace velumbra
