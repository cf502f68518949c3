#include "toolkit/win32/main_window_win32.h"

#include <commctrl.h>
#include <dwmapi.h>
#include <shellscalingapi.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/theme_table.h"
#include "toolkit/win32/win32_frame_rules.h"
#include "toolkit/win32/window_base_win32.h"
#include "toolkit/win32/web_view_win32.h"
#include "extras/log_file.h"
#include "platform/win_text.h"

namespace velumbra {

namespace {

constexpr const wchar_t* kMainWindowClass = L"TBase_APP_Form";
constexpr const wchar_t* kTabPageClass = L"TFormPage";
constexpr const wchar_t* kPageLoadedProperty = L"VelumbraPageLoaded";
constexpr UINT_PTR kCloseButtonId = 101;
constexpr const wchar_t* kCloseButtonPicture = L"CLOSE_PAGE";  // icon resource, 12 to 36 px
constexpr int kCloseButtonDesignSize = 32;                     // at 192 dpi
constexpr int kCloseButtonFirstImageSize = 16;                 // the 16-pixel image list
constexpr UINT_PTR kTabControlSubclassId = 1;
constexpr DWORD kExcludeFromCapture = 0x11;  // WDA_EXCLUDEFROMCAPTURE
constexpr DWORD kDwmUseDarkCaption = 20;     // DWMWA_USE_IMMERSIVE_DARK_MODE
constexpr DWORD kDwmCaptionColour = 35;      // DWMWA_CAPTION_COLOR
constexpr DWORD kDwmCaptionTextColour = 36;  // DWMWA_TEXT_COLOR
constexpr COLORREF kActiveTabText = RGB(0, 128, 128);

// A tab index as a message parameter; callers pass valid, non-negative indices.
WPARAM TabParam(int index) { return static_cast<WPARAM>(index); }

// A tab page: a borderless cream window captioned "WebView" that holds one browser, whose
// engine draws into it. Hiding the page hides its engine.
class TabPage final : private Win32Window {
 public:
  TabPage(HWND parent, const RECT& bounds, const WebView2Engine& engine) {
    static const HBRUSH cream = ::CreateSolidBrush(RGB(255, 251, 240));
    RegisterWindowClass(kTabPageClass, 0, cream);
    Create(kTabPageClass, 0, WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, L"WebView", parent,
           bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
    browser_ = CreateWin32BrowserControl(hwnd(), ClientArea(), engine);
  }
  ~TabPage() override { browser_.reset(); }  // the engine leaves before its window goes

  Win32BrowserControl& browser() const { return *browser_; }

  void Place(const RECT& bounds, bool shown) {
    ::SetWindowPos(hwnd(), HWND_TOP, bounds.left, bounds.top, bounds.right - bounds.left,
                   bounds.bottom - bounds.top, SWP_NOACTIVATE | (shown ? SWP_SHOWWINDOW : 0));
    if (!shown) ::ShowWindow(hwnd(), SW_HIDE);
    browser_->SetBounds(ClientArea());
  }

 private:
  RECT ClientArea() const {
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    return client;
  }

  std::unique_ptr<Win32BrowserControl> browser_;
};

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
    close_size_ = ScaleDesignUnits(kCloseButtonDesignSize, dpi);
    ::SendMessageW(hwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    ApplyTheme(application_style_);
  }

  ~Win32MainWindow() override {
    events_ = {};
    window_browser_ = nullptr;  // its owner, the window's logic, has gone first
    tabs_.clear();
    if (close_hint_window_ != nullptr) ::DestroyWindow(close_hint_window_);
    if (close_button_ != nullptr) ::DestroyWindow(close_button_);
    if (close_picture_ != nullptr) ::DestroyIcon(close_picture_);
    if (tab_control_ != nullptr) ::DestroyWindow(tab_control_);
    if (hwnd() != nullptr) ::RemovePropW(hwnd(), kPageLoadedProperty);
    if (background_ != nullptr) ::DeleteObject(background_);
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
    ApplyTheme(theme_name.empty() ? application_style_ : theme_name);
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

  void ShowTabs() override {
    if (tab_control_ != nullptr) return;
    tab_control_ = ::CreateWindowExW(
        0, WC_TABCONTROLW, L"",
        WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_BUTTONS | TCS_OWNERDRAWFIXED | TCS_HOTTRACK,
        0, 0, 0, 0, hwnd(), nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(tab_control_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    ::SetWindowSubclass(tab_control_, TabControlProc, kTabControlSubclassId,
                        reinterpret_cast<DWORD_PTR>(this));
    // A push button without a caption that shows the close picture, and its hint.
    close_button_ = ::CreateWindowExW(
        0, WC_BUTTONW, L"", WS_CHILD | WS_CLIPSIBLINGS | BS_PUSHBUTTON | BS_ICON | BS_CENTER, 0, 0,
        close_size_, close_size_, hwnd(), reinterpret_cast<HMENU>(kCloseButtonId),
        ::GetModuleHandleW(nullptr), nullptr);
    LoadClosePicture(kCloseButtonFirstImageSize);
    CreateCloseHint();
    LayOut();
  }

  BrowserControl& AddTabPage() override {
    ShowTabs();
    tabs_.push_back(std::make_unique<TabPage>(hwnd(), PageRect(), engine_));
    BrowserControl& added = tabs_.back()->browser();
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<wchar_t*>(L"");
    const int index = TabCount() - 1;
    ::SendMessageW(tab_control_, TCM_INSERTITEMW, TabParam(index), reinterpret_cast<LPARAM>(&item));
    SelectTab(index);
    return added;
  }

  int TabCount() const override { return static_cast<int>(tabs_.size()); }

  BrowserControl& TabBrowser(int index) override {
    return tabs_.at(static_cast<std::size_t>(index))->browser();
  }

  int TabIndexOf(const BrowserControl& browser) const override {
    for (std::size_t index = 0; index < tabs_.size(); ++index) {
      if (&tabs_[index]->browser() == &browser) return static_cast<int>(index);
    }
    return -1;
  }

  int ActiveTabIndex() const override {
    if (tab_control_ == nullptr) return -1;
    return static_cast<int>(::SendMessageW(tab_control_, TCM_GETCURSEL, 0, 0));
  }

  void SelectTab(int index) override {
    if (tab_control_ == nullptr) return;
    ::SendMessageW(tab_control_, TCM_SETCURSEL, TabParam(index), 0);
    LayOut();
  }

  void RemoveTab(int index) override {
    if (index < 0 || index >= TabCount()) return;
    const int active = ActiveTabIndex();
    ::SendMessageW(tab_control_, TCM_DELETEITEM, TabParam(index), 0);
    tabs_.erase(tabs_.begin() + index);
    if (TabCount() > 0 && ActiveTabIndex() < 0) {
      ::SendMessageW(tab_control_, TCM_SETCURSEL, TabParam(std::min(active, TabCount() - 1)), 0);
    }
    LayOut();
  }

  void SetTabCaption(int index, const std::string& caption) override {
    if (index < 0 || index >= TabCount()) return;
    std::wstring text = platform::Utf8ToWide(caption);
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    ::SendMessageW(tab_control_, TCM_SETITEMW, TabParam(index), reinterpret_cast<LPARAM>(&item));
    LayOut();
  }

  void SetCloseButton(bool visible, int size_pixels, int image_pixels,
                      const std::string& hint) override {
    close_visible_ = visible;
    if (size_pixels > 0) close_size_ = size_pixels;
    if (image_pixels > 0 && image_pixels != close_picture_size_) LoadClosePicture(image_pixels);
    close_hint_ = platform::Utf8ToWide(hint);
    if (close_hint_window_ != nullptr) {
      TTTOOLINFOW tool = CloseHintTool();
      ::SendMessageW(close_hint_window_, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    LayOut();
  }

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
  }

  void Hide() override {
    if (!::IsWindowVisible(hwnd())) return;
    ::ShowWindow(hwnd(), SW_HIDE);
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
    switch (message) {
      case WM_CLOSE:
        if (!events_.OnCloseQuery || events_.OnCloseQuery()) ::DestroyWindow(hwnd());
        return 0;
      case WM_QUERYENDSESSION:
        return (!events_.OnCloseQuery || events_.OnCloseQuery()) ? TRUE : FALSE;
      case WM_DESTROY:
        if (events_.OnDestroy) events_.OnDestroy();
        return 0;
      case WM_SYSCOMMAND:
        // The commands the shell appended are compared whole: their low bits are their own.
        if (IsAppendedCommand(wparam)) {
          if (events_.OnSystemCommand) events_.OnSystemCommand(static_cast<int>(wparam));
          return 0;
        }
        // Minimising goes through the application window, which takes its owned windows along.
        if ((wparam & 0xFFF0) == SC_MINIMIZE) {
          ::ShowWindow(application_window_, SW_MINIMIZE);
          return 0;
        }
        break;
      case kNewVersionMessage:
        if (on_new_version_message_) on_new_version_message_();
        return 0;
      case WM_SIZE:
        LayOut();
        return 0;
      case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        ::SetWindowPos(hwnd(), nullptr, suggested->left, suggested->top,
                       suggested->right - suggested->left, suggested->bottom - suggested->top,
                       SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
      }
      case WM_ERASEBKGND:
        if (background_ != nullptr) {
          RECT client{};
          ::GetClientRect(hwnd(), &client);
          ::FillRect(reinterpret_cast<HDC>(wparam), &client, background_);
          return 1;
        }
        break;
      case WM_CTLCOLORBTN:
      case WM_CTLCOLORSTATIC:
        if (background_ != nullptr) return reinterpret_cast<LRESULT>(background_);
        break;
      case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lparam);
        if (header->hwndFrom == tab_control_ && header->code == TCN_SELCHANGE) LayOut();
        break;
      }
      case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
        if (item->hwndItem == tab_control_) {
          DrawTab(*item);
          return TRUE;
        }
        break;
      }
      case WM_COMMAND:
        if (LOWORD(wparam) == kCloseButtonId && HIWORD(wparam) == BN_CLICKED) {
          if (events_.OnCloseButtonClick) events_.OnCloseButtonClick();
          return 0;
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

  static LRESULT CALLBACK TabControlProc(HWND tab_control, UINT message, WPARAM wparam,
                                         LPARAM lparam, UINT_PTR, DWORD_PTR self_data) {
    auto* self = reinterpret_cast<Win32MainWindow*>(self_data);
    if (message == WM_LBUTTONDBLCLK) {
      TCHITTESTINFO hit{};
      hit.pt = {LowWordX(lparam), HighWordY(lparam)};
      const int index = static_cast<int>(
          ::SendMessageW(tab_control, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
      if (self->events_.OnTabDoubleClick) self->events_.OnTabDoubleClick(index);
      return 0;
    }
    return ::DefSubclassProc(tab_control, message, wparam, lparam);
  }

  static int LowWordX(LPARAM lparam) { return static_cast<short>(LOWORD(lparam)); }
  static int HighWordY(LPARAM lparam) { return static_cast<short>(HIWORD(lparam)); }

  // The active tab's caption in teal, the others in the desktop's colour; the close button
  // sits at the active tab's right edge.
  void DrawTab(const DRAWITEMSTRUCT& item) {
    const int index = static_cast<int>(item.itemID);
    if (index < 0 || index >= TabCount()) return;
    const bool active = index == ActiveTabIndex();
    wchar_t text[512] = {};
    TCITEMW tab{};
    tab.mask = TCIF_TEXT;
    tab.pszText = text;
    tab.cchTextMax = static_cast<int>(std::size(text));
    ::SendMessageW(tab_control_, TCM_GETITEMW, TabParam(index), reinterpret_cast<LPARAM>(&tab));
    ::SetBkMode(item.hDC, TRANSPARENT);
    ::SetTextColor(item.hDC, active ? kActiveTabText : ::GetSysColor(COLOR_DESKTOP));
    ::TextOutW(item.hDC, item.rcItem.left, item.rcItem.top + 2, text,
               static_cast<int>(wcslen(text)));
  }

  RECT ClientRect() const {
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    return client;
  }

  // The area of a tab page: the tab control's client area below its row of tabs.
  RECT PageRect() const {
    RECT page = ClientRect();
    if (tab_control_ != nullptr) {
      ::SendMessageW(tab_control_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
    }
    return page;
  }

  // The single browser's engine draws into this window itself; of the tab pages only the
  // active one is shown.
  void LayOut() {
    const RECT client = ClientRect();
    if (window_browser_ != nullptr) window_browser_->SetBounds(client);
    if (tab_control_ == nullptr) return;
    ::MoveWindow(tab_control_, 0, 0, client.right, client.bottom, TRUE);
    const RECT page = PageRect();
    const int active = ActiveTabIndex();
    for (int index = 0; index < TabCount(); ++index) {
      tabs_[static_cast<std::size_t>(index)]->Place(page, index == active);
    }
    RECT tab_rect{};
    const bool on_tab =
        active >= 0 && ::SendMessageW(tab_control_, TCM_GETITEMRECT, TabParam(active),
                                      reinterpret_cast<LPARAM>(&tab_rect));
    if (on_tab && close_visible_) {
      ::SetWindowPos(close_button_, HWND_TOP, tab_rect.right - close_size_ - 6, tab_rect.top + 1,
                     close_size_, close_size_, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    } else {
      ::ShowWindow(close_button_, SW_HIDE);
    }
    ::InvalidateRect(tab_control_, nullptr, TRUE);
  }

  // The close picture at `size_pixels`, taken from the icon's image of that size.
  void LoadClosePicture(int size_pixels) {
    auto* picture =
        static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), kCloseButtonPicture,
                                        IMAGE_ICON, size_pixels, size_pixels, LR_DEFAULTCOLOR));
    if (picture == nullptr) {
      DebugLog("The close button's picture is missing: " + std::to_string(::GetLastError()));
      return;
    }
    ::SendMessageW(close_button_, BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(picture));
    if (close_picture_ != nullptr) ::DestroyIcon(close_picture_);
    close_picture_ = picture;
    close_picture_size_ = size_pixels;
  }

  // The tooltip shown while the mouse rests on the close button; it watches the button's
  // mouse messages itself.
  void CreateCloseHint() {
    close_hint_window_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                           WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                           CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd(),
                                           nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (close_hint_window_ == nullptr) {
      DebugLog("Cannot create the close button's tooltip: " + std::to_string(::GetLastError()));
      return;
    }
    TTTOOLINFOW tool = CloseHintTool();
    tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    ::SendMessageW(close_hint_window_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  }

  // The close button as the tooltip's tool. The size without the newest field lets version 5
  // of the common controls accept it too.
  TTTOOLINFOW CloseHintTool() {
    TTTOOLINFOW tool{};
    tool.cbSize = TTTOOLINFOW_V2_SIZE;
    tool.hwnd = hwnd();
    tool.uId = reinterpret_cast<UINT_PTR>(close_button_);
    tool.lpszText = close_hint_.data();
    return tool;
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

  // Background of the client area; the caption through DWM where the system draws it so.
  void ApplyTheme(const std::string& name) {
    const auto theme = FindTheme(name);
    if (!theme) return;
    if (background_ != nullptr) ::DeleteObject(background_);
    background_ = nullptr;
    if (const auto colour = ColorRefOf(theme->window_background)) {
      background_ = ::CreateSolidBrush(*colour);
    }
    if (const auto caption = ColorRefOf(theme->title_background)) {
      const BOOL dark = IsDarkColour(*caption) ? TRUE : FALSE;
      ::DwmSetWindowAttribute(hwnd(), kDwmUseDarkCaption, &dark, sizeof(dark));
      const COLORREF caption_colour = *caption;
      ::DwmSetWindowAttribute(hwnd(), kDwmCaptionColour, &caption_colour, sizeof(caption_colour));
    }
    if (const auto caption_text = ColorRefOf(theme->title_text)) {
      const COLORREF text_colour = *caption_text;
      ::DwmSetWindowAttribute(hwnd(), kDwmCaptionTextColour, &text_colour, sizeof(text_colour));
    }
    ::InvalidateRect(hwnd(), nullptr, TRUE);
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
  HWND tab_control_ = nullptr;
  HWND close_button_ = nullptr;
  HWND close_hint_window_ = nullptr;
  HICON close_picture_ = nullptr;
  int close_picture_size_ = 0;
  std::vector<std::unique_ptr<TabPage>> tabs_;
  bool close_visible_ = false;
  int close_size_ = 0;
  std::wstring close_hint_;
  HBRUSH background_ = nullptr;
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
