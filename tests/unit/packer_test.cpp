#include <gtest/gtest.h>

#include <fstream>

#include "extras/file_version.h"
#include "tests/unit/test_folder.h"
#include "tools/packer/command_line.h"
#include "tools/packer/content_folder.h"
#include "tools/packer/pack_errors.h"
#include "tools/packer/version_resource.h"

namespace velumbra::packer {
namespace {

using velumbra::testing::TestFolder;

TEST(PackerVersionTest, ParsesFourPartVersionsOnly) {
  EXPECT_EQ(ParseFileVersion("1.2.0.15"), (FileVersion{1, 2, 0, 15}));
  EXPECT_EQ(ParseFileVersion("65535.0.0.0"), (FileVersion{65535, 0, 0, 0}));
  for (const char* bad :
       {"", "1.2.3", "1.2.3.4.5", "1.2.3.x", "65536.0.0.0", "1..2.3", "1.2.3.4 "}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ParseFileVersion(bad), PackError);
  }
}

TEST(PackerVersionTest, BuiltVersionInfoReadsBackThroughTheShellsParser) {
  EXPECT_EQ(VersionTextFromVersionInfo(BuildVersionInfo({2, 0, 3, 7})), "2.0.3.7");
  EXPECT_EQ(VersionTextFromVersionInfo(BuildVersionInfo({65535, 1, 0, 65534})), "65535.1.0.65534");
}

TEST(PackerCommandLineTest, SplitsWordsAndOptions) {
  const CommandLine line = ParseCommandLine({"app", "--rcdata", "A=a", "--rcdata", "B=b", "x"});
  EXPECT_EQ(line.positional, (std::vector<std::string>{"app", "x"}));
  EXPECT_EQ(line.All("rcdata"), (std::vector<std::string>{"A=a", "B=b"}));
  EXPECT_THROW(line.Required("shell"), PackError);
  EXPECT_THROW(ParseCommandLine({"--output"}), PackError);
}

TEST(PackerContentFolderTest, ListsFilesWithForwardSlashNamesInStableOrder) {
  TestFolder folder;
  std::filesystem::create_directories(folder.path() / "css");
  std::filesystem::create_directories(folder.path() / "empty");
  for (const char* name : {"index.html", "css/site.css", "中文.txt"}) {
    std::ofstream(platform::PathFromUtf8(folder.File(name))) << name;
  }
  const auto files = ListContentFolder(platform::PathToUtf8(folder.path()));
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].entry_name, "css/site.css");
  EXPECT_EQ(files[1].entry_name, "index.html");
  EXPECT_EQ(files[2].entry_name, "中文.txt");
  EXPECT_EQ(files[0].size, 12u);

  EXPECT_THROW(ListContentFolder(folder.File("missing")), PackError);
  EXPECT_THROW(ListContentFolder(platform::PathToUtf8(folder.path() / "empty")), PackError);
}

}  // namespace
}  // namespace velumbra::packer
