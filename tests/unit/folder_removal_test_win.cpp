#include <windows.h>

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

void SetAttributes(const fs::path& path, DWORD attributes) {
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), attributes)) << path;
}

TEST(RemoveFolderTreeWinTest, ReadOnlyHiddenAndSystemMarksAreTakenOff) {
  TestFolder folder;
  const fs::path profile = folder.path() / "EBWebView";
  WriteTextFile(profile / "Default" / "read-only", "r");
  WriteTextFile(profile / "Default" / "hidden system", "h");
  WriteTextFile(profile / "Read-only folder" / "file", "f");
  SetAttributes(profile / "Default" / "read-only", FILE_ATTRIBUTE_READONLY);
  SetAttributes(profile / "Default" / "hidden system",
                FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  SetAttributes(profile / "Read-only folder" / "file", FILE_ATTRIBUTE_READONLY);
  SetAttributes(profile / "Read-only folder", FILE_ATTRIBUTE_READONLY);

  EXPECT_EQ(RemoveFolderTree(profile), std::vector<fs::path>{});
  EXPECT_FALSE(fs::exists(profile));
}

// An engine process that still has a file open without delete sharing keeps that file.
TEST(RemoveFolderTreeWinTest, AFileStillOpenKeepsOnlyItselfAndItsFolders) {
  TestFolder folder;
  const fs::path profile = folder.path() / "EBWebView";
  const fs::path held = profile / "Default" / "Cache" / "held";
  WriteTextFile(held, "h");
  WriteTextFile(profile / "Default" / "Cache" / "after", "a");
  WriteTextFile(profile / "Default" / "read-only", "r");
  WriteTextFile(profile / "Local State", "{}");
  SetAttributes(profile / "Default" / "read-only", FILE_ATTRIBUTE_READONLY);
  HANDLE open = ::CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(open, INVALID_HANDLE_VALUE);

  const std::vector<fs::path> remains = RemoveFolderTree(profile);
  ::CloseHandle(open);
  EXPECT_EQ(remains,
            (std::vector<fs::path>{held, held.parent_path(), profile / "Default", profile}));
  EXPECT_FALSE(fs::exists(profile / "Default" / "Cache" / "after"));
  EXPECT_FALSE(fs::exists(profile / "Default" / "read-only"));
  EXPECT_FALSE(fs::exists(profile / "Local State"));

  EXPECT_EQ(RemoveFolderTree(profile), std::vector<fs::path>{});  // once it is let go
  EXPECT_FALSE(fs::exists(profile));
}

}  // namespace
}  // namespace velumbra
