#include "app/menu_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/menu_entry_switch.h"
#include "tests/unit/scoped_environment.h"
#include "tests/unit/test_bytes.h"
#include "tests/unit/test_files.h"
#include "tests/unit/test_folder.h"

namespace velumbra {
namespace {

namespace fs = std::filesystem;

// The first bytes of a PNG of `width` x `height`: signature and header chunk.
Bytes PngHeader(std::uint32_t width, std::uint32_t height) {
  Bytes png = testing::HexBytes("89504E470D0A1A0A0000000D49484452");
  for (const std::uint32_t value : {width, height}) {
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back((value >> shift) & 0xFF);
  }
  png.insert(png.end(), {8, 6, 0, 0, 0});
  return png;
}

std::vector<std::string> FilesBelow(const fs::path& folder) {
  std::vector<std::string> files;
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    if (!item.is_directory()) {
      files.push_back(
          platform::PathToUtf8(item.path().lexically_relative(folder).generic_u8string()));
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::string ReadText(const std::string& path) {
  const Bytes bytes = testing::ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(MenuEntryTest, InstallWritesTheEntryAndTheIconAndRemoveTakesThemAway) {
  const testing::TestFolder folder;
  const std::string home = folder.File("data");
  const MenuEntry entry{"velumbra-app-0A1B2C3D", "My \"App\" 应用", "/opt/my apps/$app",
                        PngHeader(64, 64)};
  const std::string path = InstallMenuEntry(entry, home);
  EXPECT_EQ(platform::PathFromUtf8(path),
            platform::PathFromUtf8(folder.File("data/applications/velumbra-app-0A1B2C3D.desktop")));
  EXPECT_EQ(ReadText(path),
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=My \"App\" 应用\n"
            "Exec=\"/opt/my apps/\\\\$app\"\n"
            "Icon=velumbra-app-0A1B2C3D\n"
            "Terminal=false\n"
            "Categories=Utility;\n");
  EXPECT_EQ(
      testing::ReadFile(folder.File("data/icons/hicolor/64x64/apps/velumbra-app-0A1B2C3D.png")),
      entry.icon_png);

  // Again with a larger icon: the entry is replaced, the icon of each size removed later.
  MenuEntry again = entry;
  again.icon_png = PngHeader(256, 256);
  InstallMenuEntry(again, home);
  EXPECT_EQ(FilesBelow(home),
            (std::vector<std::string>{"applications/velumbra-app-0A1B2C3D.desktop",
                                      "icons/hicolor/256x256/apps/velumbra-app-0A1B2C3D.png",
                                      "icons/hicolor/64x64/apps/velumbra-app-0A1B2C3D.png"}));
  testing::WriteTextFile(fs::path(folder.path()) / "data" / "applications" / "other.desktop", "x");

  EXPECT_TRUE(RemoveMenuEntry(entry.id, home));
  EXPECT_EQ(FilesBelow(home), std::vector<std::string>{"applications/other.desktop"});
  EXPECT_FALSE(RemoveMenuEntry(entry.id, home));
}

TEST(MenuEntryTest, AnEntryWithoutAPictureHasNoIconLine) {
  const testing::TestFolder folder;
  const std::string path = InstallMenuEntry(
      {"id", "App", "/opt/app", testing::TextBytes("not a png")}, folder.File("d"));
  EXPECT_EQ(ReadText(path).find("Icon="), std::string::npos);
  EXPECT_EQ(FilesBelow(folder.path()), std::vector<std::string>{"d/applications/id.desktop"});
}

TEST(MenuEntryTest, PngSizeReadsTheHeaderAndNothingElse) {
  EXPECT_EQ(PngSize(PngHeader(64, 48)), std::make_pair(64u, 48u));
  EXPECT_EQ(PngSize(PngHeader(70000, 1)), std::make_pair(70000u, 1u));
  Bytes truncated = PngHeader(64, 64);
  truncated.resize(23);
  Bytes other_chunk = PngHeader(64, 64);
  other_chunk[12] = 'i';
  Bytes not_png = PngHeader(64, 64);
  not_png[1] = 'J';
  for (const Bytes& bytes : {truncated, other_chunk, not_png, Bytes{}}) {
    EXPECT_FALSE(PngSize(bytes).has_value());
  }
}

TEST(MenuEntryTest, DataHomeIsAnAbsoluteXdgDataHomeOrTheOneInHome) {
  testing::ScopedEnvironmentVariable home("HOME", "/home/someone");
  {
    testing::ScopedEnvironmentVariable xdg("XDG_DATA_HOME", "/data/home");
    EXPECT_EQ(UserDataHome(), "/data/home");
  }
  testing::ScopedEnvironmentVariable relative("XDG_DATA_HOME", "relative/data");
  EXPECT_EQ(UserDataHome(), "/home/someone/.local/share");
}

TEST(MenuEntryTest, OneIdPerInstallationAndTheNameFromTheOptions) {
  EXPECT_NE(MenuEntryId("/opt/a/app"), MenuEntryId("/opt/b/app"));
  EXPECT_EQ(MenuEntryId("/opt/a/app"), MenuEntryId("/opt/a/app"));
  OptionSet options;
  EXPECT_EQ(MenuName(options, "/opt/a/My App.exe"), "My App");
  options.EX_Title_String = "Caption";
  EXPECT_EQ(MenuName(options, "/opt/a/app"), "Caption");
  options.EX_SoftName = "Product";
  EXPECT_EQ(MenuName(options, "/opt/a/app"), "Product");
}

TEST(MenuEntryTest, TheSwitchesAreTheOnlyWordsTakenAndNothingElseIsTouched) {
  std::ostringstream out;
  std::ostringstream err;
  for (const std::vector<std::string>& words :
       std::vector<std::vector<std::string>>{{}, {"--other"}, {"--install-desktop-entry", "x"}}) {
    EXPECT_FALSE(RunDesktopEntrySwitch(words, out, err).has_value());
  }
  EXPECT_EQ(out.str() + err.str(), "");
}

}  // namespace
}  // namespace velumbra
