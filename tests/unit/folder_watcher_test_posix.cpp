// Changes in folders that were there before the watch began. Wine's ReadDirectoryChangesW
// reports none of them (only folders made later), so the Windows build cannot run this here.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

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

// More changes than the kernel's queue holds before anyone reads them: the lost ones are
// reported as the watched folder itself, so the reader knows to look again.
TEST(FolderWatcherTest, AnOverflowingQueueIsReportedAsTheFolder) {
  long queue_size = 0;
  std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> queue_size;
  if (queue_size <= 0 || queue_size > (1 << 20)) GTEST_SKIP() << "queue size " << queue_size;
  const velumbra::testing::TestFolder folder;
  const std::string root = platform::PathToUtf8(folder.path());
  const auto watcher = WatchFolder(root, true);
  const std::string file = platform::PathToUtf8(folder.path() / "page.html");
  // Each write and close is two events that differ from their neighbours, so none merge.
  for (long i = 0; i <= queue_size / 2; ++i) {
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "x", 1), 1);
    close(fd);
  }
  std::vector<std::string> seen;
  for (auto batch = watcher->WaitForChanges(std::chrono::milliseconds(1000)); !batch.empty();
       batch = watcher->WaitForChanges(std::chrono::milliseconds(100))) {
    seen.insert(seen.end(), batch.begin(), batch.end());
  }
  EXPECT_NE(std::find(seen.begin(), seen.end(), root), seen.end());
}

}  // namespace
}  // namespace velumbra::platform
