#include "extras/folder_removal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/unit/test_files.h"
#include "tests/unit/test_folder.h"

namespace velumbra {
namespace {

namespace fs = std::filesystem;
using velumbra::testing::TestFolder;
using velumbra::testing::WriteTextFile;

// Read-only: the attribute on Windows, the owner's write permission bit on Linux.
void MarkReadOnly(const fs::path& path) {
  fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

TEST(RemoveFolderTreeTest, DeletesEveryEntryReadOnlyOnesIncluded) {
  TestFolder folder;
  const fs::path profile = folder.path() / "EBWebView";
  WriteTextFile(profile / "Local State", "{}");
  WriteTextFile(profile / "Default" / "Cookies", "c");
  WriteTextFile(profile / "Default" / "Cache" / "data_0", "d");
  WriteTextFile(profile / "Default" / "read-only.dat", "r");
  WriteTextFile(profile / "Locked folder" / "inside.txt", "i");
  fs::create_directories(profile / "Empty" / "Deeper");
  MarkReadOnly(profile / "Default" / "read-only.dat");
  MarkReadOnly(profile / "Default" / "Cache" / "data_0");
  MarkReadOnly(profile / "Locked folder" / "inside.txt");
  MarkReadOnly(profile / "Locked folder");

  EXPECT_EQ(RemoveFolderTree(profile), std::vector<fs::path>{});
  EXPECT_FALSE(fs::exists(profile));
  EXPECT_TRUE(fs::exists(folder.path()));  // only the folder asked for goes
}

TEST(RemoveFolderTreeTest, AMissingFolderLeavesNothing) {
  TestFolder folder;
  EXPECT_EQ(RemoveFolderTree(folder.path() / "never made"), std::vector<fs::path>{});
  EXPECT_TRUE(fs::exists(folder.path()));
}

TEST(RemoveFolderTreeTest, RemainsTextCountsAndNamesTheFirstFew) {
  struct Case {
    std::vector<fs::path> remains;
    std::string text;
  };
  const Case cases[] = {
      {{"p/a"}, "1 entry: p/a"},
      {{"p/a", "p"}, "2 entries: p/a, p"},
      {{"1", "2", "3", "4", "5"}, "5 entries: 1, 2, 3, 4, 5"},
      {{"1", "2", "3", "4", "5", "6"}, "6 entries: 1, 2, 3, 4, 5, ..."},
  };
  for (const Case& c : cases) EXPECT_EQ(RemainsText(c.remains), c.text);
}

}  // namespace
}  // namespace velumbra
