// The build gives the test program a version 2.0.3.7 and the RCDATA resource TEST_RES (see
// tests/CMakeLists.txt): the Windows resource section, or the Linux image's resource block.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "extras/file_version.h"
#include "extras/resource_utils.h"
#include "platform/process_env.h"
#include "platform/utf8_path.h"
#include "tests/unit/test_folder.h"

namespace velumbra {
namespace {

using velumbra::testing::TestFolder;

const std::string kTestResource = "resource bytes for the tests\n";

TEST(OwnExecutableUtilsTest, VersionOfTheRunningProgram) {
  EXPECT_EQ(GetFileVersionString(platform::ExecutablePath()), "2.0.3.7");
}

TEST(OwnExecutableUtilsTest, CopyOfTheProgramKeepsItsVersion) {
  TestFolder folder;
  const std::string copy = folder.File("copy of velumbra.exe");
  std::filesystem::copy_file(platform::PathFromUtf8(platform::ExecutablePath()),
                             platform::PathFromUtf8(copy));
  EXPECT_EQ(GetFileVersionString(copy), "2.0.3.7");
}

TEST(OwnExecutableUtilsTest, RcDataOfTheProgramByNameInAnyCase) {
  Bytes bytes;
  LoadResourceBytes("test_res", bytes);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kTestResource);

  TestFolder folder;
  const std::string path = folder.File("extracted.bin");
  ExtractResourceToFile("Test_Res", path, false);
  std::ifstream in(platform::PathFromUtf8(path), std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kTestResource);
}

}  // namespace
}  // namespace velumbra
