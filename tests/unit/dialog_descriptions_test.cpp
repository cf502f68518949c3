// The dialog descriptions both desktops draw from: their geometry in design units, their
// texts in each language, their colours and fonts, and the theme each takes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/about_box_description.h"
#include "app/clear_data_description.h"
#include "app/exit_password_description.h"
#include "app/splash_description.h"
#include "app/update_progress_description.h"
#include "app/whats_new_description.h"
#include "payload/base64.h"

namespace velumbra {
namespace {

using NamedPlaces = std::vector<std::pair<std::string, DesignRect>>;

// A fixed dialog's client size and its controls' places in its client area.
struct Layout {
  std::string dialog;
  DesignSize client;
  NamedPlaces places;
};

OptionSet OptionsIn(std::int32_t language_id, const std::string& theme = "") {
  OptionSet options;
  options.EX_Language_ID = language_id;
  options.EX_Title_Theme = theme;
  options.EX_Version = "2.5";
  options.EX_SoftName = "Demo";
  options.EX_Company = "Example Co.";
  return options;
}

WhatsNewDescription WhatsNewIn(std::int32_t language_id, const std::string& theme = "") {
  return DescribeWhatsNew(OptionsIn(language_id, theme),
                          WhatsNewTextsFor(language_id, "1.0.0.0", "1.1.0", {"Faster start"}));
}

DesignRect InPanel(const DesignRect& panel, const DesignRect& place) {
  return {panel.x + place.x, panel.y + place.y, place.width, place.height};
}

std::vector<Layout> FixedDialogLayouts() {
  const AboutBoxDescription about = DescribeAboutBox(OptionsIn(1));
  NamedPlaces about_places{
      {"icon", about.icon}, {"panel", about.panel}, {"close button", about.close_button.place}};
  for (std::size_t row = 0; row < about.captions.size(); ++row) {
    const std::string number = std::to_string(row + 1);
    about_places.push_back({"caption " + number, InPanel(about.panel, about.captions[row].place)});
    about_places.push_back({"value " + number, InPanel(about.panel, about.values[row].place)});
  }
  const ExitPasswordDescription exit = DescribeExitPasswordDialog();
  const ClearDataDescription clear = DescribeClearDataDialog();
  const WhatsNewDescription whats_new = WhatsNewIn(1);
  const UpdateProgressDescription progress = DescribeUpdateProgress(OptionsIn(1));
  return {
      {"About box", about.window.client, about_places},
      {"exit password",
       exit.window.client,
       {{"label", exit.label.place}, {"edit", exit.edit}, {"button", exit.ok_button.place}}},
      {"clear data",
       clear.window.client,
       {{"check box", clear.check_box.place},
        {"hint", clear.hint.place},
        {"button", clear.button.place}}},
      {"what's new",
       whats_new.window.client,
       {{"current label", whats_new.current_label.place},
        {"current version", whats_new.current_version.place},
        {"latest label", whats_new.latest_label.place},
        {"latest version", whats_new.latest_version.place},
        {"notes label", whats_new.notes_label.place},
        {"notes", whats_new.notes.place},
        {"restart hint", whats_new.restart_hint.place},
        {"start button", whats_new.start_button.place},
        {"picture", whats_new.picture}}},
      {"update progress",
       progress.window.client,
       {{"downloading", progress.downloading.place},
        {"bar", progress.bar},
        {"count", progress.count.place},
        {"cancel button", progress.cancel_button.place}}},
  };
}

bool Overlap(const DesignRect& a, const DesignRect& b) {
  return a.x < b.Right() && b.x < a.Right() && a.y < b.Bottom() && b.y < a.Bottom();
}

bool Inside(const DesignRect& inner, const DesignRect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.Right() <= outer.Right() &&
         inner.Bottom() <= outer.Bottom();
}

TEST(DialogGeometryTest, EveryPlaceAsDesigned) {
  // In design units at 192 dpi: the forms' own numbers, and this shell's layout where a form
  // has none (the exit password dialog, the download's progress window).
  const std::vector<Layout> expected = {
      {"About box",
       {966, 602},
       {{"icon", {43, 110, 140, 140}},
        {"panel", {209, 38, 640, 302}},
        {"close button", {368, 464, 274, 97}},
        {"caption 1", {240, 68, 156, 40}},
        {"value 1", {396, 72, 440, 40}},
        {"caption 2", {240, 133, 156, 40}},
        {"value 2", {396, 137, 440, 40}},
        {"caption 3", {240, 199, 156, 40}},
        {"value 3", {396, 202, 440, 40}},
        {"caption 4", {240, 265, 156, 40}},
        {"value 4", {396, 268, 440, 40}}}},
      {"exit password",
       {640, 230},
       {{"label", {40, 40, 170, 60}},
        {"edit", {210, 40, 390, 60}},
        {"button", {240, 130, 160, 64}}}},
      {"clear data",
       {853, 425},
       {{"check box", {160, 96, 481, 34}},
        {"hint", {42, 176, 800, 32}},
        {"button", {288, 288, 242, 82}}}},
      {"what's new",
       {920, 726},
       {{"current label", {28, 28, 170, 36}},
        {"current version", {198, 28, 540, 36}},
        {"latest label", {28, 72, 170, 36}},
        {"latest version", {198, 72, 540, 36}},
        {"notes label", {54, 116, 400, 36}},
        {"notes", {46, 160, 828, 402}},
        {"restart hint", {54, 574, 812, 36}},
        {"start button", {336, 620, 258, 82}},
        {"picture", {752, 12, 106, 106}}}},
      {"update progress",
       {720, 300},
       {{"downloading", {40, 36, 640, 40}},
        {"bar", {40, 86, 640, 48}},
        {"count", {40, 140, 640, 36}},
        {"cancel button", {250, 196, 220, 76}}}},
  };
  const std::vector<Layout> described = FixedDialogLayouts();
  ASSERT_EQ(described.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].dialog);
    EXPECT_EQ(described[i].client, expected[i].client);
    ASSERT_EQ(described[i].places.size(), expected[i].places.size());
    for (std::size_t j = 0; j < expected[i].places.size(); ++j) {
      const auto& [name, place] = described[i].places[j];
      EXPECT_EQ(name, expected[i].places[j].first);
      EXPECT_EQ(place, expected[i].places[j].second) << name;
    }
  }
}

TEST(DialogGeometryTest, ControlsStayInTheirWindowAndApart) {
  for (const Layout& layout : FixedDialogLayouts()) {
    SCOPED_TRACE(layout.dialog);
    const DesignRect client{0, 0, layout.client.width, layout.client.height};
    for (std::size_t i = 0; i < layout.places.size(); ++i) {
      const auto& [name, place] = layout.places[i];
      EXPECT_GT(place.width, 0) << name;
      EXPECT_GT(place.height, 0) << name;
      EXPECT_TRUE(Inside(place, client)) << name;
      for (std::size_t j = i + 1; j < layout.places.size(); ++j) {
        const auto& [other_name, other] = layout.places[j];
        // The About box's rows are inside its panel, and only there.
        if (Inside(place, other) || Inside(other, place)) {
          EXPECT_TRUE(name == "panel" || other_name == "panel") << name << " and " << other_name;
          continue;
        }
        EXPECT_FALSE(Overlap(place, other)) << name << " and " << other_name;
      }
    }
  }
}

TEST(DialogGeometryTest, AboutBoxRowsAreInsideItsPanel) {
  const AboutBoxDescription about = DescribeAboutBox(OptionsIn(1));
  const DesignRect panel{0, 0, about.panel.width, about.panel.height};
  for (std::size_t row = 0; row < about.captions.size(); ++row) {
    EXPECT_TRUE(Inside(about.captions[row].place, panel)) << row;
    EXPECT_TRUE(Inside(about.values[row].place, panel)) << row;
    // A caption ends where its value begins.
    EXPECT_EQ(about.captions[row].place.Right(), about.values[row].place.x) << row;
  }
}

TEST(DialogGeometryTest, ExitPasswordLabelEndsAtTheEditOnItsRow) {
  const ExitPasswordDescription exit = DescribeExitPasswordDialog();
  EXPECT_EQ(exit.label.place.Right(), exit.edit.x);
  EXPECT_EQ(exit.label.place.y, exit.edit.y);
  EXPECT_EQ(exit.label.place.height, exit.edit.height);
  EXPECT_EQ(exit.label.alignment, TextAlignment::Right);
}

TEST(DialogGeometryTest, WhatsNewVersionsMoveRightOnlyForAWideCaption) {
  const WhatsNewDescription dialog = WhatsNewIn(2);
  const struct {
    int widest_caption;
    int version_left;
  } cases[] = {
      {0, 198},    // the designed place
      {100, 198},  // a caption narrower than its room
      {170, 198},  // exactly its room: 28 + 170
      {171, 199},  // one unit wider
      {240, 268},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(dialog.VersionLeft(c.widest_caption), c.version_left) << c.widest_caption;
  }
}

TEST(DialogGeometryTest, SplashBandAndItsMarqueeAndTexts) {
  OptionSet options;
  options.EX_SplashScale = 50;
  const SplashDescription splash = DescribeSplash(options);
  EXPECT_EQ(splash.band_height, 60);
  EXPECT_EQ(splash.marquee_height, 7);
  EXPECT_EQ(splash.text_margin, 32);
  EXPECT_EQ(splash.text_top, 12);
  EXPECT_EQ(splash.text_height, 40);
  EXPECT_LT(splash.marquee_height, splash.text_top);  // the texts start below the marquee
  EXPECT_LE(splash.text_top + splash.text_height, splash.band_height);
  EXPECT_EQ(splash.WindowSize(1920, 1080), (SplashWindowSize{960, 540}));
  options.EX_SplashScale = 33;
  EXPECT_EQ(DescribeSplash(options).WindowSize(1366, 768), (SplashWindowSize{450, 253}));
}

TEST(DialogColourTest, HexOfWritesEachChannelAsTwoLowerCaseDigits) {
  const struct {
    RgbColour colour;
    const char* hex;
  } cases[] = {
      {{0, 0, 0}, "#000000"},     {{255, 255, 255}, "#ffffff"}, {{1, 2, 3}, "#010203"},
      {{0, 128, 128}, "#008080"}, {{234, 234, 234}, "#eaeaea"},
  };
  for (const auto& c : cases) EXPECT_EQ(HexOf(c.colour), c.hex);
}

TEST(DialogColourTest, ColoursAndFontsAsDesigned) {
  const AboutBoxDescription about = DescribeAboutBox(OptionsIn(1));
  const ClearDataDescription clear = DescribeClearDataDialog();
  const WhatsNewDescription whats_new = WhatsNewIn(1);
  const SplashDescription splash = DescribeSplash(OptionsIn(1));
  const RgbColour grey{128, 128, 128};
  const RgbColour green{0, 128, 0};
  const struct {
    const char* what;
    std::optional<RgbColour> colour;
    std::optional<RgbColour> expected;
  } colours[] = {
      {"About caption", about.captions[0].colour, RgbColour{102, 102, 102}},
      {"About value", about.values[3].colour, RgbColour{0, 128, 128}},
      {"About panel", about.panel_background, RgbColour{255, 255, 255}},
      {"clear-data hint", clear.hint.colour, grey},
      {"clear-data check box", clear.check_box.colour, std::nullopt},  // the theme's
      {"what's-new current label", whats_new.current_label.colour, grey},
      {"what's-new current version", whats_new.current_version.colour, grey},
      {"what's-new latest label", whats_new.latest_label.colour, green},
      {"what's-new latest version", whats_new.latest_version.colour, green},
      {"what's-new notes label", whats_new.notes_label.colour, RgbColour{0, 0, 0}},
      {"what's-new notes", whats_new.notes.colour, RgbColour{0, 0, 0}},
      {"what's-new notes background", whats_new.notes_background, RgbColour{255, 251, 240}},
      {"what's-new restart hint", whats_new.restart_hint.colour, RgbColour{255, 0, 0}},
      {"what's-new window text", whats_new.text_colour, green},
      {"splash band", splash.band_colour, RgbColour{234, 234, 234}},
      {"splash texts", splash.text_colour, RgbColour{0, 0, 0}},
      {"splash marquee", splash.marquee_colour, RgbColour{255, 0, 255}},
      {"splash marquee background", splash.marquee_background, RgbColour{255, 255, 225}},
  };
  for (const auto& c : colours) EXPECT_EQ(c.colour, c.expected) << c.what;

  const DialogFont segoe_24{{"Segoe UI"}, 24, false};
  const DialogFont segoe_28{{"Segoe UI"}, 28, false};
  const struct {
    const char* what;
    std::optional<DialogFont> font;
    DialogFont expected;
  } fonts[] = {
      {"About window", about.window.font, segoe_24},
      {"About caption", about.captions[2].font, {{"微软雅黑", "Microsoft YaHei"}, 28, false}},
      {"About value", about.values[2].font, segoe_28},
      {"exit password window", DescribeExitPasswordDialog().window.font, segoe_24},
      {"clear-data window", clear.window.font, segoe_24},
      {"clear-data check box", clear.check_box.font, segoe_28},
      {"what's-new window", whats_new.window.font, segoe_24},
      {"progress window", DescribeUpdateProgress(OptionsIn(1)).window.font, segoe_24},
      {"splash", splash.font, segoe_24},
  };
  for (const auto& c : fonts) EXPECT_EQ(c.font, c.expected) << c.what;
  EXPECT_EQ(clear.button_glyph, (ButtonGlyph{48, 20}));
  EXPECT_EQ(whats_new.start_glyph, (ButtonGlyph{40, 20}));
}

TEST(DialogThemeTest, AStyleNameResolvesToItsThemeOnce) {
  const struct {
    const char* name;
    const char* theme;
  } cases[] = {
      {"", "Sky"},  // the application-wide style
      {"Sky", "Sky"},
      {"Carbon", "Carbon"},
      {"carbon", "Carbon"},
      {"IcebergClassico", "IcebergClassico"},
      {"Windows", "Windows"},
      {"No such style", "Windows"},  // the system's look
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DialogTheme(c.name), *FindTheme(c.theme)) << c.name;
  }
}

TEST(DialogThemeTest, EachDialogTakesItsStyle) {
  for (const char* style : {"", "Carbon", "IcebergClassico", "No such style"}) {
    SCOPED_TRACE(style);
    const OptionSet options = OptionsIn(2, style);
    const Theme titled = DialogTheme(style);
    const Theme application = *FindTheme("Sky");
    // The style named by EX_Title_Theme...
    EXPECT_EQ(DescribeAboutBox(options).window.theme, titled);
    EXPECT_EQ(DescribeSplash(options).theme, titled);
    EXPECT_EQ(WhatsNewIn(2, style).window.theme, titled);
    EXPECT_EQ(DescribeUpdateProgress(options).window.theme, titled);
    // ...except for the two dialogs that have no style of their own.
    EXPECT_EQ(DescribeExitPasswordDialog().window.theme, application);
    EXPECT_EQ(DescribeClearDataDialog().window.theme, application);
  }
}

TEST(DialogTextsTest, AboutBoxCaptionFollowsTheLanguageItsFieldsStayChinese) {
  for (const std::int32_t language : {1, 2, 3}) {
    SCOPED_TRACE(language);
    const AboutBoxDescription about = DescribeAboutBox(OptionsIn(language));
    EXPECT_EQ(about.window.caption, language == 2 ? "About" : "关于");
    const char* captions[] = {"软件版本: ", "生成时间: ", "软件名称: ", "公司名称: "};
    const char* values[] = {"2.5 ( win32 )", "1899-12-30 00:00:00", "Demo", "Example Co."};
    for (std::size_t row = 0; row < 4; ++row) {
      EXPECT_EQ(about.captions[row].text, captions[row]);
      EXPECT_EQ(about.values[row].text, values[row]);
    }
    EXPECT_EQ(about.close_button.text, "关 闭");
    EXPECT_FALSE(about.window.close_box);  // the button is the way out
  }
}

TEST(DialogTextsTest, ExitPasswordAndClearDataAreChineseOnly) {
  const ExitPasswordDescription exit = DescribeExitPasswordDialog();
  EXPECT_EQ(exit.window.caption, "退出");
  EXPECT_EQ(exit.label.text, "退出密码：");
  EXPECT_EQ(exit.ok_button.text, "确认");
  EXPECT_EQ(exit.mask_character, '*');
  EXPECT_TRUE(exit.window.close_box);

  const ClearDataDescription clear = DescribeClearDataDialog();
  EXPECT_EQ(clear.window.caption, "清理系统缓存数据");
  EXPECT_EQ(clear.check_box.text, "  清除缓存，同时清除缓存的密码");
  EXPECT_EQ(clear.hint.text, "提示：勾选后，原来缓存的密码将会被清除，登录的地方需要重新登陆！");
  EXPECT_EQ(clear.button.text, "立即清理");
  EXPECT_TRUE(clear.window.close_box);
}

TEST(DialogTextsTest, UpdateWindowsInEachLanguage) {
  const struct {
    std::int32_t language;
    const char* whats_new_caption;
    const char* current_label;
    const char* start_button;
    const char* progress_caption;
    const char* downloading;
    const char* cancel;
  } cases[] = {
      {1, "Tolvaris 发现新版本", "当前版本：", "开始更新", "Tolvaris 更新", "正在下载新版本……",
       "取消"},
      {2, "Tolvaris New Version Detected", "Current Version: ", "Start Update", "Tolvaris Update",
       "Downloading the new version...", "Cancel"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    const WhatsNewDescription whats_new = WhatsNewIn(c.language);
    EXPECT_EQ(whats_new.window.caption, c.whats_new_caption);
    EXPECT_EQ(whats_new.current_label.text, c.current_label);
    EXPECT_EQ(whats_new.current_version.text, "1.0.0.0");
    EXPECT_EQ(whats_new.latest_version.text, "1.1.0");
    EXPECT_EQ(whats_new.notes.text, "Faster start\r\n");
    EXPECT_EQ(whats_new.start_button.text, c.start_button);
    EXPECT_EQ(whats_new.restart_hint.alignment, TextAlignment::Centre);
    EXPECT_FALSE(whats_new.window.close_box);

    const UpdateProgressDescription progress = DescribeUpdateProgress(OptionsIn(c.language));
    EXPECT_EQ(progress.window.caption, c.progress_caption);
    EXPECT_EQ(progress.downloading.text, c.downloading);
    EXPECT_EQ(progress.count.text, "");
    EXPECT_EQ(progress.count.alignment, TextAlignment::Centre);
    EXPECT_EQ(progress.cancel_button.text, c.cancel);
    EXPECT_TRUE(progress.window.close_box);  // it cancels, as the button does
  }
}

TEST(DialogTextsTest, SplashTextsAndPictureComeFromTheOptions) {
  OptionSet options;
  options.EX_Splash_Title = "启动中";
  options.EX_Splash_Detail = "正在加载";
  options.EX_Version = "3.1";
  options.EX_Splash_Image = EncodeBase64(Bytes{0x89, 'P', 'N', 'G'});
  const SplashDescription splash = DescribeSplash(options);
  EXPECT_EQ(splash.caption, "启动中");
  EXPECT_EQ(splash.detail, "正在加载");
  EXPECT_EQ(splash.version, "v3.1");
  EXPECT_EQ(splash.picture, (Bytes{0x89, 'P', 'N', 'G'}));
  options.EX_Splash_Image.clear();
  EXPECT_TRUE(DescribeSplash(options).picture.empty());  // no picture, no error
}

}  // namespace
}  // namespace velumbra
