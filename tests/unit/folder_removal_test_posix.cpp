#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "extras/folder_removal.h"
#include "tests/unit/test_files.h"
#include "tests/unit/test_folder.h"

namespace velumbra {
namespace {

namespace fs = std::filesystem;
using velumbra::testing::TestFolder;
using velumbra::testing::WriteTextFile;

// The immutable flag keeps even root from deleting a file; false where the file system or
// the process's capabilities do not allow setting it.
bool SetImmutable(const fs::path& path, bool immutable) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return done;
}

TEST(RemoveFolderTreePosixTest, AnEntryThatStaysKeepsOnlyItsFolders) {
  TestFolder folder;
  const fs::path profile = folder.path() / "EBWebView";
  const fs::path held = profile / "Default" / "Cache" / "held";
  WriteTextFile(held, "h");
  WriteTextFile(profile / "Default" / "Cache" / "after", "a");
  WriteTextFile(profile / "Default" / "Cookies", "c");
  WriteTextFile(profile / "Local State", "{}");
  if (!SetImmutable(held, true)) GTEST_SKIP() << "the immutable flag cannot be set here";

  const std::vector<fs::path> remains = RemoveFolderTree(profile);
  SetImmutable(held, false);
  EXPECT_EQ(remains,
            (std::vector<fs::path>{held, held.parent_path(), profile / "Default", profile}));
  EXPECT_FALSE(fs::exists(profile / "Default" / "Cache" / "after"));
  EXPECT_FALSE(fs::exists(profile / "Default" / "Cookies"));
  EXPECT_FALSE(fs::exists(profile / "Local State"));

  EXPECT_EQ(RemoveFolderTree(profile), std::vector<fs::path>{});  // once it is let go
  EXPECT_FALSE(fs::exists(profile));
}

TEST(RemoveFolderTreePosixTest, FoldersWithoutPermissionsAreOpenedAndLinksNotFollowed) {
  TestFolder folder;
  const fs::path profile = folder.path() / "EBWebView";
  const fs::path outside = folder.path() / "outside";
  WriteTextFile(outside / "kept.txt", "k");
  WriteTextFile(profile / "closed" / "deeper" / "file", "f");
  fs::create_directory_symlink(outside, profile / "link to outside");
  fs::create_symlink(outside / "kept.txt", profile / "closed" / "link to file");
  fs::permissions(profile / "closed" / "deeper", fs::perms::none);
  fs::permissions(profile / "closed", fs::perms::owner_read | fs::perms::owner_exec);

  EXPECT_EQ(RemoveFolderTree(profile), std::vector<fs::path>{});
  EXPECT_FALSE(fs::exists(fs::symlink_status(profile)));
  EXPECT_TRUE(fs::exists(outside / "kept.txt"));
}

}  // namespace
}  // namespace velumbra
