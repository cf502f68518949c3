// The Windows splash in this process: its detail label under the mouse.
#include <windows.h>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>

#include "app/splash_description.h"
#include "payload/option_set.h"
#include "toolkit/win32/dialogs_win32.h"

namespace velumbra {
namespace {

struct FoundLabel {
  const wchar_t* text;
  HWND found = nullptr;
};

BOOL CALLBACK FindLabelWithText(HWND child, LPARAM search_data) {
  auto* search = reinterpret_cast<FoundLabel*>(search_data);
  wchar_t text[128] = {};
  ::GetWindowTextW(child, text, static_cast<int>(std::size(text)));
  if (std::wstring(text) != search->text) return TRUE;
  search->found = child;
  return FALSE;
}

LONG WeightOf(HWND label) {
  auto* font = reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0));
  LOGFONTW description{};
  if (font == nullptr || ::GetObjectW(font, sizeof(description), &description) == 0) return -1;
  return description.lfWeight;
}

// The cursor the label asks for while the mouse is over it.
HCURSOR CursorOver(HWND label) {
  ::SetCursor(nullptr);
  ::SendMessageW(label, WM_SETCURSOR, reinterpret_cast<WPARAM>(label),
                 MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  return ::GetCursor();
}

TEST(Win32SplashTest, DetailLabelShowsAHandAndTurnsBoldUnderTheMouseOnly) {
  OptionSet options;
  options.EX_Splash_Title = "Splash test";
  options.EX_Splash_Detail = "Loading details";
  options.EX_Version = "2.0";
  options.EX_SplashScale = 40;
  const std::unique_ptr<SplashWindow> splash = ShowWin32Splash(nullptr, DescribeSplash(options));
  HWND window = ::FindWindowW(L"TForm_Preview_Splash", L"Splash test");
  ASSERT_NE(window, nullptr);
  FoundLabel detail{L"Loading details"};
  FoundLabel version{L"v2.0"};
  ::EnumChildWindows(window, FindLabelWithText, reinterpret_cast<LPARAM>(&detail));
  ::EnumChildWindows(window, FindLabelWithText, reinterpret_cast<LPARAM>(&version));
  ASSERT_NE(detail.found, nullptr);
  ASSERT_NE(version.found, nullptr);

  const HCURSOR hand = ::LoadCursorW(nullptr, IDC_HAND);
  EXPECT_EQ(WeightOf(detail.found), FW_NORMAL);
  EXPECT_EQ(CursorOver(detail.found), hand);
  EXPECT_NE(CursorOver(version.found), hand);

  ::SendMessageW(detail.found, WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  EXPECT_EQ(WeightOf(detail.found), FW_BOLD);
  EXPECT_EQ(WeightOf(version.found), FW_NORMAL);
  ::SendMessageW(detail.found, WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(WeightOf(detail.found), FW_NORMAL);
  ::SendMessageW(detail.found, WM_MOUSEMOVE, 0, MAKELPARAM(3, 3));
  EXPECT_EQ(WeightOf(detail.found), FW_BOLD);  // again on the next visit
  splash->Close();
}

}  // namespace
}  // namespace velumbra
