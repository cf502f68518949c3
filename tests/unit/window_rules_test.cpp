#include <gtest/gtest.h>

#include "app/startup.h"
#include "app/tab_rules.h"
#include "app/theme_table.h"
#include "app/window_plan.h"
#include "browser/browser_settings.h"
#include "browser/engine_folder.h"

namespace velumbra {
namespace {

TEST(WindowPlanTest, FullScreenOverridesBorderAndState) {
  OptionSet options;
  options.EX_WindowResize = true;
  options.EX_LaunchMaximized = false;
  options.EX_Launch_Fullscreen = true;
  const WindowPlan plan = WindowPlanFor(options);
  EXPECT_TRUE(plan.fullscreen);
  EXPECT_TRUE(plan.maximized);
  EXPECT_FALSE(plan.resizable);

  options.EX_Launch_Fullscreen = false;
  EXPECT_TRUE(WindowPlanFor(options).resizable);
  EXPECT_FALSE(WindowPlanFor(options).maximized);
}

TEST(WindowPlanTest, FixedBorderKeepsTheSizeMaximisedStateAndButtons) {
  OptionSet options;
  options.EX_WindowResize = false;
  options.EX_LaunchMaximized = true;
  options.EX_Title_MaxButton = true;
  options.EX_Init_Width = 1024;
  options.EX_init_Height = 720;
  const WindowPlan plan = WindowPlanFor(options);
  EXPECT_FALSE(plan.resizable);
  EXPECT_TRUE(plan.maximized);
  EXPECT_TRUE(plan.maximize_button);
  EXPECT_EQ(PlaceWindow(plan, std::nullopt, {0, 0, 1600, 1000}),
            (WindowPlacement{1024, 720, std::nullopt}));
}

TEST(WindowPlanTest, PlacementBySavedRectangleAndCentring) {
  OptionSet options;
  options.EX_Init_Width = 1024;
  options.EX_init_Height = 720;
  const WindowRect screen{0, 0, 1600, 1000};
  const WindowRect saved{30, 40, 700, 500};
  struct Case {
    const char* description;
    bool centred;
    std::optional<WindowRect> saved;
    WindowPlacement expected;
  };
  const Case cases[] = {
      {"the desktop places a plain window", false, std::nullopt, {1024, 720, std::nullopt}},
      {"a saved rectangle as it was", false, saved, {700, 500, saved}},
      {"centred with the whole outer height",
       true,
       std::nullopt,
       {1024, 720, WindowRect{288, 140, 1024, 720}}},
      {"centring keeps the saved size only",
       true,
       saved,
       {700, 500, WindowRect{450, 250, 700, 500}}},
  };
  for (const Case& c : cases) {
    options.EX_Init_Pos_Center = c.centred;
    EXPECT_EQ(PlaceWindow(WindowPlanFor(options), c.saved, screen), c.expected) << c.description;
  }
  options.EX_Init_Pos_Center = true;
  EXPECT_EQ(PlaceWindow(WindowPlanFor(options), std::nullopt, {1600, 100, 1280, 1024}).bounds,
            (WindowRect{1728, 252, 1024, 720}));  // a second monitor's origin counts
}

TEST(WindowPlanTest, AboutTextByLanguage) {
  EXPECT_EQ(SystemMenuAboutText(1, "Viewer"), "关于 Viewer");
  EXPECT_EQ(SystemMenuAboutText(2, "Viewer"), "About Viewer");
  EXPECT_EQ(SystemMenuAboutText(0, "Viewer"), "");
  EXPECT_EQ(SystemMenuAboutText(3, "Viewer"), "");
}

TEST(TabRulesTest, CloseButtonSizeFollowsTheListedScalesOnly) {
  const std::vector<std::pair<int, std::optional<CloseButtonSize>>> cases = {
      {100, CloseButtonSize{17, 12}},
      {125, CloseButtonSize{22, 16}},
      {175, CloseButtonSize{32, 18}},
      {350, CloseButtonSize{59, 36}},
      {110, std::nullopt},
      {400, std::nullopt}};
  for (const auto& [scale, size] : cases) EXPECT_EQ(CloseButtonSizeForScale(scale), size) << scale;
}

TEST(TabRulesTest, WhichTabCloses) {
  EXPECT_FALSE(TabClosesOnDoubleClick(0));
  EXPECT_TRUE(TabClosesOnDoubleClick(2));
  EXPECT_EQ(TabClosedByButton(2, 3), 2);
  EXPECT_EQ(TabClosedByButton(0, 3), 0);
  EXPECT_EQ(TabClosedByButton(0, 1), std::nullopt);
  EXPECT_FALSE(CloseButtonVisible(1));
  EXPECT_TRUE(CloseButtonVisible(2));
  EXPECT_EQ(FindTabByUri({"http://a/1", "http://a/2", "http://a/2"}, "http://a/2"), 1);
  EXPECT_EQ(FindTabByUri({"http://a/1"}, "HTTP://a/1"), std::nullopt);
}

TEST(TabRulesTest, OnlyAnEmptyAddressOrAboutBlankIsABlankWindow) {
  const std::pair<const char*, bool> cases[] = {
      {"", true},
      {"about:blank", true},
      {"about:blank#x", false},
      {"ABOUT:BLANK ", false},
      {"http://localhost/index.html", false},
      {"about:srcdoc", false},
  };
  for (const auto& [address, blank] : cases) {
    EXPECT_EQ(IsBlankWindowAddress(address), blank) << '"' << address << '"';
  }
}

TEST(StartupTest, ExecutableNameRuleOnlyWithOnlineUpdate) {
  OptionSet options;
  options.EX_exeFileName = "Viewer.exe";
  options.EX_Language_ID = 2;
  EXPECT_FALSE(ExecutableNameRefusal(options, "viewer.exe"));  // no update: no check

  options.EX_Create_Update = true;
  EXPECT_FALSE(ExecutableNameRefusal(options, "Viewer.exe"));
  const auto english = ExecutableNameRefusal(options, "viewer.exe");  // letter case counts
  ASSERT_TRUE(english);
  EXPECT_EQ(english->caption, "Warning");
  EXPECT_EQ(english->text,
            "The program name must be: [Viewer.exe]. It cannot be modified; otherwise, the "
            "upgrade function will not be supported.");
  options.EX_Language_ID = 1;
  const auto chinese = ExecutableNameRefusal(options, "Other.exe");
  ASSERT_TRUE(chinese);
  EXPECT_EQ(chinese->caption, "警告");
  EXPECT_EQ(chinese->text, "本程序名称应该是: Viewer.exe, 不可更改，否则无法支持在线升级!");
  options.EX_Language_ID = 0;
  EXPECT_FALSE(ExecutableNameRefusal(options, "Other.exe"));
}

TEST(EngineFolderTest, FoldersByExecutableNameAndShared) {
  const std::string a = EngineFolderFor("root", "MyApp.exe");
  EXPECT_NE(a, EngineFolderFor("root", "MyApp2.exe"));
  EXPECT_NE(a.find("Velumbra_Child"), std::string::npos);
  EXPECT_EQ(FileNameOfPath("/opt/app/MyApp.exe"), "MyApp.exe");
  EXPECT_EQ(FileNameOfPath("C:\\Apps\\MyApp.exe"), "MyApp.exe");
  EXPECT_EQ(EngineFolderFor("root", FileNameOfPath("/one/MyApp.exe")),
            EngineFolderFor("root", FileNameOfPath("/two/MyApp.exe")));
  EXPECT_NE(SharedPageFolderFor("root").find("Velumbra"), std::string::npos);
}

TEST(BrowserSettingsTest, OptionsMapOntoTheSettings) {
  OptionSet options;
  EXPECT_EQ(BrowserSettingsFor(options).user_agent, "");
  EXPECT_FALSE(BrowserSettingsFor(options).swipe_navigation_off);
  options.EX_UserAgent = "MyAgent";
  options.EX_Touch_Swipe_to_Turn_Pages = true;
  options.EX_Pinch_to_Zoom = true;
  options.EX_PasswordAutosave = false;
  const BrowserSettings settings = BrowserSettingsFor(options);
  EXPECT_EQ(settings.user_agent, "MyAgent (Chrome)");
  EXPECT_TRUE(settings.swipe_navigation_off);
  EXPECT_TRUE(settings.pinch_zoom);
  EXPECT_TRUE(settings.password_autosave);  // always on
  EXPECT_FALSE(settings.status_bar);
  EXPECT_TRUE(settings.developer_tools);
  options.EX_Disabledebug = true;
  EXPECT_FALSE(BrowserSettingsFor(options).developer_tools);
}

TEST(ThemeTableTest, KnownThemesByNameAndTheirCss) {
  for (const char* name : {"Sky", "carbon", "IcebergClassico", "Windows"}) {
    EXPECT_TRUE(FindTheme(name)) << name;
  }
  EXPECT_FALSE(FindTheme("Aqua"));
  const std::string css = ThemeCss(*FindTheme("Carbon"), "t");
  EXPECT_NE(css.find(".t { background-color: #2b2b2b; }"), std::string::npos);
  EXPECT_EQ(ThemeCss(*FindTheme("Windows"), "t"), "");  // the system's own look
}

TEST(ThemeTableTest, EveryTextIsReadableOnItsBackground) {
  EXPECT_NEAR(ContrastRatio("#000000", "#ffffff"), 21.0, 1e-9);
  EXPECT_NEAR(ContrastRatio("#777777", "#777777"), 1.0, 1e-9);
  for (const char* name : {"Sky", "Carbon", "IcebergClassico"}) {
    const Theme theme = *FindTheme(name);
    const std::pair<std::string, std::string> pairs[] = {
        {theme.text, theme.window_background},       // labels, menu items
        {theme.title_text, theme.title_background},  // the header bar
        {theme.button_text, theme.button_background},
        {theme.selection_text, theme.accent},  // the highlighted menu item
    };
    for (const auto& [text, background] : pairs) {
      EXPECT_GE(ContrastRatio(text, background), 4.5)
          << name << ": " << text << " on " << background;
    }
  }
}

TEST(ThemeTableTest, MenusTakeTheWindowColoursNotTheLabelColoursAroundThem) {
  const std::string css = ThemeCss(*FindTheme("Sky"), "t");
  // The header bar's white labels would otherwise reach the items of its menu.
  EXPECT_NE(css.find(".t menu, .t .menu, .t .context-menu { background-color: #eaf4fc; }"),
            std::string::npos);
  EXPECT_NE(css.find(".t menu menuitem, .t menu menuitem label { color: #1b3a57; }"),
            std::string::npos);
  EXPECT_NE(css.find(".t menu menuitem:hover, .t menu menuitem:hover label { color: #ffffff; }"),
            std::string::npos);
  EXPECT_LT(css.find(".t headerbar label"), css.find(".t menu menuitem, "));
}

}  // namespace
}  // namespace velumbra
