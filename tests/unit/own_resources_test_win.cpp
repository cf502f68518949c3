// The test executable carries its own resources (tests/unit/test_resources.rc): a version
// resource 2.0.3.7 and the RCDATA "TEST_RES".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "extras/file_probes.h"
#include "extras/resource_utils.h"
#include "platform/process_env.h"
#include "platform/utf8_path.h"
#include "tests/unit/test_folder.h"

namespace velumbra {
namespace {

using velumbra::testing::TestFolder;
namespace fs = std::filesystem;

const std::string kTestResource = "resource bytes for the tests\n";

TEST(OwnResourcesWinTest, VersionOfTheRunningExecutable) {
  EXPECT_EQ(GetFileVersionString(platform::ExecutablePath()), "2.0.3.7");
}

TEST(OwnResourcesWinTest, PathsBeyondTheVersionBufferGiveEmptyText) {
  TestFolder folder;
  // A copy of this executable at a path of 258 characters and at one of 257.
  const std::string base = platform::PathToUtf8(folder.path());
  ASSERT_LT(base.size() + 1 + 4, 257u);
  for (const std::size_t length : {257u, 258u}) {
    const std::string name(length - base.size() - 1 - 4, 'v');
    const fs::path copy = platform::PathFromUtf8(base + "\\" + name + ".exe");
    ASSERT_EQ(copy.wstring().size(), length);
    fs::copy_file(platform::PathFromUtf8(platform::ExecutablePath()), copy);
    EXPECT_EQ(GetFileVersionString(platform::PathToUtf8(copy)), length == 257 ? "2.0.3.7" : "")
        << length;
  }
}

TEST(OwnResourcesWinTest, RcDataIsFoundByNameInAnyCase) {
  Bytes bytes;
  LoadResourceBytes("test_res", bytes);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kTestResource);

  TestFolder folder;
  const std::string path = folder.File("extracted.bin");
  ExtractResourceToFile("TEST_RES", path, false);
  std::ifstream in(platform::PathFromUtf8(path), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kTestResource);
}

}  // namespace
}  // namespace velumbra
