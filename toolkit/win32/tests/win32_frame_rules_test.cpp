/*
 * Checks the Win32 frame rules against tables of cases. It covers the main frame's style bits for
 * each option mix, how the taskbar-button extended bits are swapped, the window title taken from a
 * file name, DPI scaling of design units, and parsing hex colours and judging whether they are
 * dark. Each table row is named through SCOPED_TRACE or a streamed message, so a failing row can
 * be found.
 */
#include "toolkit/win32/win32_frame_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace velumbra {
namespace {

using namespace win32_style;

// Every captioned frame starts from these three bits, and the cases below add the thick frame,
// minimise box and maximise box on top.
constexpr std::uint32_t kFixedFrame = kCaption | kSysMenu | kClipChildren;

TEST(MainFrameStyleTest, EachOptionCombination) {
  struct Case {
    const char* name;
    MainFrameOptions options;
    Win32FrameStyle expected;
  };
  // Full screen overrides every option except keep_on_top: the result is a popup with
  // clip-children only, and topmost is set only in the extended style.
  const Case cases[] = {
      {"fixed, no buttons", {}, {kFixedFrame, 0}},
      {"resizable", {.resizable = true}, {kFixedFrame | kThickFrame, 0}},
      {"minimise only", {.minimize_button = true}, {kFixedFrame | kMinimizeBox, 0}},
      {"maximise only", {.maximize_button = true}, {kFixedFrame | kMaximizeBox, 0}},
      {"resizable with both buttons",
       {.resizable = true, .minimize_button = true, .maximize_button = true},
       {kFixedFrame | kThickFrame | kMinimizeBox | kMaximizeBox, 0}},
      {"on top", {.keep_on_top = true}, {kFixedFrame, kExTopmost}},
      {"full screen drops border and buttons",
       {.resizable = true, .fullscreen = true, .minimize_button = true, .maximize_button = true},
       {kPopup | kClipChildren, 0}},
      {"full screen on top",
       {.fullscreen = true, .keep_on_top = true},
       {kPopup | kClipChildren, kExTopmost}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Win32FrameStyle frame = MainFrameStyle(c.options);
    EXPECT_EQ(frame.style, c.expected.style);
    EXPECT_EQ(frame.ex_style, c.expected.ex_style);
  }
}

TEST(MainFrameStyleTest, CaptionedFramesKeepTheSystemMenuForTheAboutItem) {
  // In both resizable states the frame must keep the system menu and must never become a popup.
  for (const bool resizable : {false, true}) {
    const Win32FrameStyle frame = MainFrameStyle({.resizable = resizable});
    EXPECT_EQ(frame.style & kSysMenu, kSysMenu);
    EXPECT_EQ(frame.style & kPopup, 0u);
  }
}

TEST(TaskbarButtonExStyleTest, SwapsToolAndAppWindowKeepingOtherBits) {
  struct Case {
    std::uint32_t before;
    bool present;
    std::uint32_t expected;
  };
  // The last two rows pass in both bits at once, and the result keeps exactly one of them, chosen
  // by present.
  const Case cases[] = {
      {0, true, kExAppWindow},
      {0, false, kExToolWindow},
      {kExToolWindow | kExTopmost, true, kExAppWindow | kExTopmost},
      {kExAppWindow | kExTopmost, false, kExToolWindow | kExTopmost},
      {kExToolWindow | kExAppWindow, false, kExToolWindow},
      {kExToolWindow | kExAppWindow, true, kExAppWindow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.before << " present=" << c.present);
    EXPECT_EQ(TaskbarButtonExStyle(c.before, c.present), c.expected);
  }
}

TEST(ApplicationWindowTitleTest, FileNameCutAtFirstDotAndLowerCasedAfterFirst) {
  // The name is cut at the first dot and every character after the first is lower-cased. So
  // "APP.Setup.EXE" gives "App", a leading dot gives an empty title, and leading non-ASCII
  // characters stay as they are.
  const std::pair<std::string, std::string> cases[] = {
      {"MyApp.exe", "Myapp"}, {"APP.Setup.EXE", "App"},   {"demo.exe", "demo"}, {"NoDot", "Nodot"},
      {".exe", ""},           {"窗口APP.exe", "窗口app"},
  };
  for (const auto& [file_name, title] : cases) {
    EXPECT_EQ(ApplicationWindowTitle(file_name), title) << file_name;
  }
}

TEST(ScaleDesignUnitsTest, DesignedAt192DpiRoundedToNearest) {
  struct Case {
    int units;
    int dpi;
    int pixels;
  };
  // Pixels are units times dpi over 192, rounded to the nearest whole number. For example, 602 at
  // 120 is 376.25, giving 376, and 97 at 96 is 48.5, giving 49. Negative values scale the same
  // way, so -6 at 96 gives -3.
  const Case cases[] = {
      {966, 192, 966}, {966, 96, 483},  {602, 120, 376}, {97, 96, 49},
      {43, 144, 32},   {274, 288, 411}, {0, 96, 0},      {-6, 96, -3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleDesignUnits(c.units, c.dpi), c.pixels) << c.units << " at " << c.dpi;
  }
}

}  // namespace
}  // namespace velumbra

namespace velumbra {
namespace {

TEST(ColorRefOfTest, HexColourToSystemColourValue) {
  // Red lands in the low byte and blue in the high byte, so "#010203" becomes 0x030201. Only a
  // hash followed by exactly six hex digits parses.
  EXPECT_EQ(ColorRefOf("#eaf4fc"), 0xFCF4EAu);
  EXPECT_EQ(ColorRefOf("#2B2B2B"), 0x2B2B2Bu);
  EXPECT_EQ(ColorRefOf("#010203"), 0x030201u);
  for (const char* bad : {"", "#12345", "#1234567", "123456#", "#12345g", "eaf4fc1"}) {
    EXPECT_EQ(ColorRefOf(bad), std::nullopt) << bad;
  }
}

TEST(IsDarkColourTest, CarbonCaptionIsDarkSkyAndIcebergAreNot) {
  EXPECT_TRUE(IsDarkColour(*ColorRefOf("#1e1e1e")));
  EXPECT_TRUE(IsDarkColour(*ColorRefOf("#000080")));
  EXPECT_FALSE(IsDarkColour(*ColorRefOf("#5b9bd5")));
  EXPECT_FALSE(IsDarkColour(*ColorRefOf("#c9d6df")));
  EXPECT_FALSE(IsDarkColour(*ColorRefOf("#ffff00")));
}

}  // namespace
}  // namespace velumbra
