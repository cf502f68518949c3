// The tab close button of the Windows main window, in this process: a real window with two
// tab pages whose browsers never start.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>

#include "platform/win_text.h"
#include "toolkit/win32/main_window_win32.h"

namespace velumbra {
namespace {

struct FoundChild {
  const wchar_t* class_name;
  HWND found = nullptr;
};

BOOL CALLBACK FindChildOfClass(HWND child, LPARAM search_data) {
  auto* search = reinterpret_cast<FoundChild*>(search_data);
  wchar_t name[64] = {};
  ::GetClassNameW(child, name, static_cast<int>(std::size(name)));
  if (_wcsicmp(name, search->class_name) != 0) return TRUE;
  search->found = child;
  return FALSE;
}

struct FoundOwned {
  HWND owner;
  HWND found = nullptr;
};

BOOL CALLBACK FindOwnedTooltip(HWND window, LPARAM search_data) {
  auto* search = reinterpret_cast<FoundOwned*>(search_data);
  wchar_t name[64] = {};
  ::GetClassNameW(window, name, static_cast<int>(std::size(name)));
  if (_wcsicmp(name, TOOLTIPS_CLASSW) != 0 || ::GetWindow(window, GW_OWNER) != search->owner) {
    return TRUE;
  }
  search->found = window;
  return FALSE;
}

// Width and height of an icon's colour image.
SIZE IconSize(HICON icon) {
  ICONINFO info{};
  if (!::GetIconInfo(icon, &info)) return {};
  BITMAP bitmap{};
  ::GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof(bitmap), &bitmap);
  if (info.hbmColor != nullptr) ::DeleteObject(info.hbmColor);
  if (info.hbmMask != nullptr) ::DeleteObject(info.hbmMask);
  return {bitmap.bmWidth, bitmap.bmHeight};
}

class MainWindowCloseButtonTest : public ::testing::Test {
 protected:
  MainWindowCloseButtonTest() {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_TAB_CLASSES | ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
    view_ = CreateWin32MainWindow(nullptr, "Windows", WebView2Engine{}, {});
    window_ = Win32MainWindowHandle(*view_);
    view_->TabStrip().AddTabPage();
    view_->TabStrip().AddTabPage();
  }

  HWND CloseButton() const {
    FoundChild search{WC_BUTTONW};
    ::EnumChildWindows(window_, FindChildOfClass, reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  HWND Tooltip() const {
    FoundOwned search{window_};
    ::EnumThreadWindows(::GetCurrentThreadId(), FindOwnedTooltip,
                        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }

  // The text the tooltip shows for `tool`, a window of the main window.
  std::string HintOf(HWND tooltip, HWND tool) const {
    wchar_t text[256] = {};
    TTTOOLINFOW info{};
    info.cbSize = TTTOOLINFOW_V2_SIZE;
    info.hwnd = window_;
    info.uId = reinterpret_cast<UINT_PTR>(tool);
    info.lpszText = text;
    ::SendMessageW(tooltip, TTM_GETTEXTW, std::size(text), reinterpret_cast<LPARAM>(&info));
    return platform::WideToUtf8(text);
  }

  std::unique_ptr<MainWindowView> view_;
  HWND window_ = nullptr;
};

TEST_F(MainWindowCloseButtonTest, ShowsThePictureWithoutCaptionAndTheHintAsTooltip) {
  struct Case {
    int button;  // 0 keeps the size it has
    int image;
    const char* hint;
    int shown_button;
    int shown_image;
  };
  const Case cases[] = {
      {22, 16, "Close Current Page", 22, 16},
      {34, 22, "关闭当前页面", 34, 22},
      {0, 0, "Close Current Page", 34, 22},  // a scale without a size keeps both
      {59, 36, "关闭当前页面", 59, 36},
  };
  for (const Case& step : cases) {
    SCOPED_TRACE(std::to_string(step.button) + " " + step.hint);
    view_->TabStrip().SetCloseButton(true, step.button, step.image, step.hint);

    const HWND button = CloseButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(::GetWindowTextLengthW(button), 0);
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(button, GWL_STYLE));
    EXPECT_EQ(style & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON));
    EXPECT_NE(style & BS_ICON, 0u);
    EXPECT_NE(::GetWindowLongPtrW(button, GWL_STYLE) & WS_VISIBLE, 0);
    RECT bounds{};
    ::GetWindowRect(button, &bounds);
    EXPECT_EQ(bounds.right - bounds.left, step.shown_button);
    EXPECT_EQ(bounds.bottom - bounds.top, step.shown_button);

    const auto picture =
        reinterpret_cast<HICON>(::SendMessageW(button, BM_GETIMAGE, IMAGE_ICON, 0));
    ASSERT_NE(picture, nullptr);
    const SIZE picture_size = IconSize(picture);
    EXPECT_EQ(picture_size.cx, step.shown_image);
    EXPECT_EQ(picture_size.cy, step.shown_image);

    const HWND tooltip = Tooltip();
    ASSERT_NE(tooltip, nullptr);
    EXPECT_EQ(::SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0), 1);
    EXPECT_EQ(HintOf(tooltip, button), step.hint);
  }
}

// The mouse coming to rest on the button brings the hint up; the wait is a limit for a busy
// machine, the test goes on as soon as the tooltip shows.
TEST_F(MainWindowCloseButtonTest, ShowsTheHintWhileTheMouseRestsOnIt) {
  view_->TabStrip().SetCloseButton(true, 34, 22, "关闭当前页面");
  view_->Show();
  const HWND button = CloseButton();
  const HWND tooltip = Tooltip();
  ASSERT_NE(button, nullptr);
  ASSERT_NE(tooltip, nullptr);
  EXPECT_FALSE(::IsWindowVisible(tooltip));
  RECT bounds{};
  ::GetWindowRect(button, &bounds);
  const POINT centre{(bounds.left + bounds.right) / 2, (bounds.top + bounds.bottom) / 2};
  ASSERT_EQ(::WindowFromPoint(centre), button);

  // The pointer moves onto the button once (again while that move has not arrived) and rests.
  INPUT move{};
  move.type = INPUT_MOUSE;
  move.mi.dx = ::MulDiv(centre.x, 65536, ::GetSystemMetrics(SM_CXSCREEN));
  move.mi.dy = ::MulDiv(centre.y, 65536, ::GetSystemMetrics(SM_CYSCREEN));
  move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  bool arrived = false;
  const DWORD limit = ::GetTickCount() + 20000;
  while (!::IsWindowVisible(tooltip) && ::GetTickCount() < limit) {
    if (!arrived) ::SendInput(1, &move, sizeof(move));
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG message{};
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_MOUSEMOVE && message.hwnd == button) arrived = true;
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }
  ASSERT_TRUE(arrived);
  ASSERT_TRUE(::IsWindowVisible(tooltip));
  wchar_t shown[64] = {};
  ::GetWindowTextW(tooltip, shown, static_cast<int>(std::size(shown)));
  EXPECT_EQ(platform::WideToUtf8(shown), "关闭当前页面");
}

TEST_F(MainWindowCloseButtonTest, IsHiddenWhileOnlyOneTabMayStay) {
  view_->TabStrip().SetCloseButton(false, 22, 16, "Close Current Page");
  const HWND button = CloseButton();
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(::GetWindowLongPtrW(button, GWL_STYLE) & WS_VISIBLE, 0);
}

}  // namespace
}  // namespace velumbra
