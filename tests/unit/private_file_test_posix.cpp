#include "platform/private_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "tests/unit/test_bytes.h"
#include "tests/unit/test_folder.h"

namespace velumbra::platform {
namespace {

TEST(PrivateFileTest, OwnerOnlyFromTheStartAndNeverOverwritten) {
  testing::TestFolder folder;
  const std::string path = folder.File("secret.pem");
  const mode_t old_mask = umask(0);  // a permissive umask must not widen the mode
  WritePrivateFile(path, testing::TextBytes("secret"));
  umask(old_mask);
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_THROW(WritePrivateFile(path, testing::TextBytes("other")), std::runtime_error);
  std::ifstream file(path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()),
            "secret");
}

}  // namespace
}  // namespace velumbra::platform
