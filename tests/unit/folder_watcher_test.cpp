#include "platform/folder_watcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/utf8_path.h"
#include "tests/unit/folder_watcher_test.h"
#include "tests/unit/test_folder.h"

namespace velumbra::platform {
namespace {
namespace fs = std::filesystem;
using std::chrono::milliseconds;
}  // namespace

namespace testing {

void Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::vector<std::string> NamesSeen(FolderWatcher& watcher, const std::string& wanted) {
  std::vector<std::string> names;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until &&
         std::find(names.begin(), names.end(), wanted) == names.end()) {
    for (const std::string& path : watcher.WaitForChanges(milliseconds(100)))
      names.push_back(platform::PathToUtf8(platform::PathFromUtf8(path).filename()));
  }
  return names;
}

}  // namespace testing

namespace {
using testing::NamesSeen;
using testing::Write;

TEST(FolderWatcherTest, SeesWritesInTheFolderAndInFoldersMadeLater) {
  const velumbra::testing::TestFolder folder;
  fs::create_directories(folder.path() / "css");
  const auto watcher = WatchFolder(platform::PathToUtf8(folder.path()), true);
  EXPECT_TRUE(watcher->WaitForChanges(milliseconds(0)).empty());

  Write(folder.path() / "index.html", "a");
  const auto top = NamesSeen(*watcher, "index.html");
  EXPECT_NE(std::find(top.begin(), top.end(), "index.html"), top.end());
  fs::create_directories(folder.path() / "later");
  NamesSeen(*watcher, "later");
  Write(folder.path() / "later" / "page.html", "c");
  const auto later = NamesSeen(*watcher, "page.html");
  EXPECT_NE(std::find(later.begin(), later.end(), "page.html"), later.end());
}

TEST(FolderWatcherTest, WithoutSubfoldersOnlyTheFolderItself) {
  const velumbra::testing::TestFolder folder;
  fs::create_directories(folder.path() / "css");
  const auto watcher = WatchFolder(platform::PathToUtf8(folder.path()), false);
  Write(folder.path() / "css" / "site.css", "b");
  Write(folder.path() / "options.json", "{}");
  const auto seen = NamesSeen(*watcher, "options.json");
  EXPECT_NE(std::find(seen.begin(), seen.end(), "options.json"), seen.end());
  EXPECT_EQ(std::find(seen.begin(), seen.end(), "site.css"), seen.end());
}

TEST(FolderWatcherTest, AMissingFolderCannotBeWatched) {
  const velumbra::testing::TestFolder folder;
  EXPECT_THROW(WatchFolder(platform::PathToUtf8(folder.path() / "missing"), true),
               std::runtime_error);
}

}  // namespace
}  // namespace velumbra::platform
