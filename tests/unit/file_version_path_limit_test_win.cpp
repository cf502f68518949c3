// On Windows the file name travels to the version API in a buffer of 258 UTF-16 units.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "extras/file_version.h"
#include "platform/process_env.h"
#include "platform/utf8_path.h"
#include "tests/unit/test_folder.h"

namespace velumbra {
namespace {

using velumbra::testing::TestFolder;
namespace fs = std::filesystem;

TEST(FileVersionPathLimitWinTest, PathsBeyondTheBufferGiveEmptyText) {
  TestFolder folder;
  const std::wstring base = folder.path().wstring();
  ASSERT_LT(base.size() + 1 + 4, 257u);
  // Copies of this program (version 2.0.3.7) at paths of 257 and of 258 units.
  for (const std::size_t length : {257u, 258u}) {
    const fs::path copy =
        folder.path() / (std::wstring(length - base.size() - 1 - 4, L'v') + L".exe");
    ASSERT_EQ(copy.wstring().size(), length);
    fs::copy_file(platform::PathFromUtf8(platform::ExecutablePath()), copy);
    EXPECT_EQ(GetFileVersionString(platform::PathToUtf8(copy)), length == 257 ? "2.0.3.7" : "")
        << length;
  }
}

}  // namespace
}  // namespace velumbra
