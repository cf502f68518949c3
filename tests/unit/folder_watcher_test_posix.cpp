// Changes in folders that were there before the watch began. Wine's ReadDirectoryChangesW
// reports none of them (only folders made later), so the Windows build cannot run this here.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/folder_watcher.h"
#include "platform/utf8_path.h"
#include "tests/unit/folder_watcher_test.h"
#include "tests/unit/test_folder.h"

namespace velumbra::platform {
namespace {

TEST(FolderWatcherTest, SeesWritesInFoldersThatWereThereBefore) {
  const velumbra::testing::TestFolder folder;
  std::filesystem::create_directories(folder.path() / "css" / "deeper");
  const auto watcher = WatchFolder(platform::PathToUtf8(folder.path()), true);
  testing::Write(folder.path() / "css" / "deeper" / "site.css", "b");
  const auto seen = testing::NamesSeen(*watcher, "site.css");
  EXPECT_NE(std::find(seen.begin(), seen.end(), "site.css"), seen.end());
}

}  // namespace
}  // namespace velumbra::platform
