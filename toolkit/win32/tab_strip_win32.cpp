#include "toolkit/win32/tab_strip_win32.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <utility>

#include "app/tab_rules.h"
#include "extras/log_file.h"
#include "platform/win_text.h"
#include "toolkit/win32/theme_colours_win32.h"
#include "toolkit/win32/win32_frame_rules.h"

namespace velumbra {

namespace {

constexpr UINT_PTR kCloseButtonId = 101;
constexpr const wchar_t* kCloseButtonPicture = L"CLOSE_PAGE";  // icon resource, 12 to 36 px
constexpr int kCloseButtonDesignSize = 32;                     // at 192 dpi
constexpr int kCloseButtonFirstImageSize = 16;                 // the 16-pixel image list
constexpr UINT_PTR kTabControlSubclassId = 1;

// A tab index as a message parameter; callers pass valid, non-negative indices.
WPARAM TabParam(int index) { return static_cast<WPARAM>(index); }

int LowWordX(LPARAM lparam) { return static_cast<short>(LOWORD(lparam)); }
int HighWordY(LPARAM lparam) { return static_cast<short>(HIWORD(lparam)); }

}  // namespace

Win32TabStrip::Win32TabStrip(HWND parent, HFONT font, int dpi, WebView2Engine engine,
                             const MainWindowEvents& events)
    : parent_(parent),
      font_(font),
      engine_(std::move(engine)),
      events_(events),
      close_size_(ScaleDesignUnits(kCloseButtonDesignSize, dpi)) {}

Win32TabStrip::~Win32TabStrip() {
  pages_.clear();
  if (close_hint_window_ != nullptr) ::DestroyWindow(close_hint_window_);
  if (close_button_ != nullptr) ::DestroyWindow(close_button_);
  if (close_picture_ != nullptr) ::DestroyIcon(close_picture_);
  if (tab_control_ != nullptr) ::DestroyWindow(tab_control_);
}

void Win32TabStrip::ShowTabs() {
  if (tab_control_ != nullptr) return;
  tab_control_ = ::CreateWindowExW(
      0, WC_TABCONTROLW, L"",
      WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TCS_BUTTONS | TCS_OWNERDRAWFIXED | TCS_HOTTRACK, 0,
      0, 0, 0, parent_, nullptr, ::GetModuleHandleW(nullptr), nullptr);
  ::SendMessageW(tab_control_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
  ::SetWindowSubclass(tab_control_, TabControlProc, kTabControlSubclassId,
                      reinterpret_cast<DWORD_PTR>(this));
  // A push button without a caption that shows the close picture, and its hint.
  close_button_ = ::CreateWindowExW(
      0, WC_BUTTONW, L"", WS_CHILD | WS_CLIPSIBLINGS | BS_PUSHBUTTON | BS_ICON | BS_CENTER, 0, 0,
      close_size_, close_size_, parent_, reinterpret_cast<HMENU>(kCloseButtonId),
      ::GetModuleHandleW(nullptr), nullptr);
  LoadClosePicture(kCloseButtonFirstImageSize);
  CreateCloseHint();
  LayOut();
}

BrowserControl& Win32TabStrip::AddTabPage() {
  ShowTabs();
  pages_.push_back(std::make_unique<Win32TabPage>(parent_, PageRect(), engine_));
  BrowserControl& added = pages_.back()->browser();
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<wchar_t*>(L"");
  const int index = TabCount() - 1;
  ::SendMessageW(tab_control_, TCM_INSERTITEMW, TabParam(index), reinterpret_cast<LPARAM>(&item));
  SelectTab(index);
  return added;
}

BrowserControl& Win32TabStrip::TabBrowser(int index) {
  return pages_.at(static_cast<std::size_t>(index))->browser();
}

int Win32TabStrip::TabIndexOf(const BrowserControl& browser) const {
  for (std::size_t index = 0; index < pages_.size(); ++index) {
    if (&pages_[index]->browser() == &browser) return static_cast<int>(index);
  }
  return -1;
}

int Win32TabStrip::ActiveTabIndex() const {
  if (tab_control_ == nullptr) return -1;
  return static_cast<int>(::SendMessageW(tab_control_, TCM_GETCURSEL, 0, 0));
}

void Win32TabStrip::SelectTab(int index) {
  if (tab_control_ == nullptr) return;
  ::SendMessageW(tab_control_, TCM_SETCURSEL, TabParam(index), 0);
  LayOut();
  FocusActivePage();
}

void Win32TabStrip::RemoveTab(int index) {
  if (index < 0 || index >= TabCount()) return;
  const int active = ActiveTabIndex();
  ::SendMessageW(tab_control_, TCM_DELETEITEM, TabParam(index), 0);
  pages_.erase(pages_.begin() + index);
  if (TabCount() > 0 && ActiveTabIndex() < 0) {
    ::SendMessageW(tab_control_, TCM_SETCURSEL, TabParam(std::min(active, TabCount() - 1)), 0);
  }
  LayOut();
}

void Win32TabStrip::SetTabCaption(int index, const std::string& caption) {
  if (index < 0 || index >= TabCount()) return;
  std::wstring text = platform::Utf8ToWide(caption);
  TCITEMW item{};
  item.mask = TCIF_TEXT;
  item.pszText = text.data();
  ::SendMessageW(tab_control_, TCM_SETITEMW, TabParam(index), reinterpret_cast<LPARAM>(&item));
  LayOut();
}

void Win32TabStrip::SetCloseButton(bool visible, int size_pixels, int image_pixels,
                                   const std::string& hint) {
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

bool Win32TabStrip::HandleParentMessage(UINT message, WPARAM wparam, LPARAM lparam,
                                        LRESULT& result) {
  switch (message) {
    case WM_NOTIFY: {
      // The selection's change is laid out; the rest of the notice is the system's.
      const auto* header = reinterpret_cast<const NMHDR*>(lparam);
      if (header->hwndFrom == tab_control_ && header->code == TCN_SELCHANGE) {
        LayOut();
        FocusActivePage();
      }
      return false;
    }
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      if (item->hwndItem != tab_control_) return false;
      DrawTab(*item);
      result = TRUE;
      return true;
    }
    case WM_COMMAND:
      if (LOWORD(wparam) != kCloseButtonId || HIWORD(wparam) != BN_CLICKED) return false;
      if (events_.OnCloseButtonClick) events_.OnCloseButtonClick();
      result = 0;
      return true;
    default:
      return false;
  }
}

// Of the pages only the active one is shown.
void Win32TabStrip::LayOut() {
  if (tab_control_ == nullptr) return;
  RECT client{};
  ::GetClientRect(parent_, &client);
  ::MoveWindow(tab_control_, 0, 0, client.right, client.bottom, TRUE);
  const RECT page = PageRect();
  const int active = ActiveTabIndex();
  for (int index = 0; index < TabCount(); ++index) {
    Win32TabPage& tab_page = *pages_[static_cast<std::size_t>(index)];
    tab_page.Place(page, index == active);
    // A background page's engine stops rendering.
    tab_page.browser().SetShownByWindow(window_shown_ && index == active);
  }
  RECT tab_rect{};
  const bool on_tab = active >= 0 && ::SendMessageW(tab_control_, TCM_GETITEMRECT, TabParam(active),
                                                    reinterpret_cast<LPARAM>(&tab_rect));
  if (on_tab && close_visible_) {
    ::SetWindowPos(close_button_, HWND_TOP, tab_rect.right - close_size_ - 6, tab_rect.top + 1,
                   close_size_, close_size_, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  } else {
    ::ShowWindow(close_button_, SW_HIDE);
  }
  ::InvalidateRect(tab_control_, nullptr, TRUE);
}

void Win32TabStrip::FocusActivePage() {
  const int active = ActiveTabIndex();
  if (active >= 0 && active < TabCount())
    pages_[static_cast<std::size_t>(active)]->browser().Focus();
}

void Win32TabStrip::NotifyParentMoved() {
  for (const auto& page : pages_) page->browser().NotifyParentMoved();
}

void Win32TabStrip::SetWindowShown(bool shown) {
  window_shown_ = shown;
  const int active = ActiveTabIndex();
  for (int index = 0; index < TabCount(); ++index) {
    pages_[static_cast<std::size_t>(index)]->browser().SetShownByWindow(shown && index == active);
  }
}

void Win32TabStrip::CloseBrowsers() {
  for (const auto& page : pages_) page->browser().SetActive(false);
}

LRESULT CALLBACK Win32TabStrip::TabControlProc(HWND tab_control, UINT message, WPARAM wparam,
                                               LPARAM lparam, UINT_PTR, DWORD_PTR self_data) {
  auto* self = reinterpret_cast<Win32TabStrip*>(self_data);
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

// The active tab's caption in teal, the others in the desktop's colour.
void Win32TabStrip::DrawTab(const DRAWITEMSTRUCT& item) {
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
  ::SetTextColor(item.hDC,
                 active ? ColorRefOf(kActiveTabCaptionColour) : ::GetSysColor(COLOR_DESKTOP));
  ::TextOutW(item.hDC, item.rcItem.left, item.rcItem.top + 2, text, static_cast<int>(wcslen(text)));
}

// The area of a tab page: the tab control's client area below its row of tabs.
RECT Win32TabStrip::PageRect() const {
  RECT page{};
  ::GetClientRect(parent_, &page);
  if (tab_control_ != nullptr) {
    ::SendMessageW(tab_control_, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&page));
  }
  return page;
}

// The close picture at `size_pixels`, taken from the icon's image of that size.
void Win32TabStrip::LoadClosePicture(int size_pixels) {
  auto* picture =
      static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), kCloseButtonPicture, IMAGE_ICON,
                                      size_pixels, size_pixels, LR_DEFAULTCOLOR));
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
void Win32TabStrip::CreateCloseHint() {
  close_hint_window_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                                         WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, parent_,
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
TTTOOLINFOW Win32TabStrip::CloseHintTool() {
  TTTOOLINFOW tool{};
  tool.cbSize = TTTOOLINFOW_V2_SIZE;
  tool.hwnd = parent_;
  tool.uId = reinterpret_cast<UINT_PTR>(close_button_);
  tool.lpszText = close_hint_.data();
  return tool;
}

}  // namespace velumbra
