#include "extras/file_probes.h"
#include "extras/file_version.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_stream.h"
#include "platform/process_env.h"
#include "tests/unit/test_folder.h"
#include "tests/unit/version_info_builder.h"

namespace velumbra {
namespace {

using velumbra::testing::BuildVersionInfo;
using velumbra::testing::TestFolder;
using velumbra::testing::VersionInfoShape;
namespace fs = std::filesystem;

TEST(VersionTextFromVersionInfoTest, ReadsTheFixedFileVersion) {
  struct Case {
    const char* what;
    VersionInfoShape shape;
    std::string expected;
  };
  const Case cases[] = {
      {"2.0.3.7", {0x00020000, 0x00030007}, "2.0.3.7"},
      {"high and low words", {0x00010002, 0x0000000F}, "1.2.0.15"},
      {"largest parts", {0xFFFFFFFF, 0xFFFEFFFD}, "65535.65535.65534.65533"},
      {"children after the fixed part", {0x00020000, 0x00030007, 0xFEEF04BD, 52, 120}, "2.0.3.7"},
      {"wrong signature", {0x00020000, 0x00030007, 0xFEEF04BC}, ""},
      {"no fixed part", {0x00020000, 0x00030007, 0xFEEF04BD, 0}, ""},
      {"fixed part too short", {0x00020000, 0x00030007, 0xFEEF04BD, 50}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(VersionTextFromVersionInfo(BuildVersionInfo(c.shape)), c.expected);
  }
}

TEST(VersionTextFromVersionInfoTest, TruncatedBlocksGiveEmptyText) {
  const Bytes whole = BuildVersionInfo({0x00020000, 0x00030007});
  ASSERT_EQ(VersionTextFromVersionInfo(whole), "2.0.3.7");
  // Cut anywhere inside the header, the key or the fixed part.
  for (std::size_t size = 0; size < whole.size(); ++size) {
    EXPECT_EQ(VersionTextFromVersionInfo(ByteView(whole).first(size)), "") << size;
  }
  // A block whose own length ends before its fixed part, though more bytes follow.
  Bytes short_length = whole;
  short_length[0] = 60;
  short_length[1] = 0;
  EXPECT_EQ(VersionTextFromVersionInfo(short_length), "");
  // A key without terminator.
  Bytes no_terminator(6, 0);
  no_terminator[0] = 200;
  no_terminator.insert(no_terminator.end(), 194, 'A');
  EXPECT_EQ(VersionTextFromVersionInfo(no_terminator), "");
}

TEST(GetFileVersionStringTest, FilesWithoutVersionGiveEmptyText) {
  TestFolder folder;
  const std::string plain = folder.File("plain.exe");
  std::ofstream(platform::PathFromUtf8(plain), std::ios::binary) << "MZ not really a program";
  EXPECT_EQ(GetFileVersionString(plain), "");
  EXPECT_EQ(GetFileVersionString(folder.File("missing.exe")), "");
}

TEST(IsFileReadOnlyTest, OnlyAnExistingMarkedFileIsReadOnly) {
  TestFolder folder;
  const std::string path = folder.File("data.txt");
  EXPECT_FALSE(IsFileReadOnly(path));  // missing
  std::ofstream(platform::PathFromUtf8(path)) << "text";
  EXPECT_FALSE(IsFileReadOnly(path));
  const fs::perms write_bits =
      fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  fs::permissions(platform::PathFromUtf8(path), write_bits, fs::perm_options::remove);
  EXPECT_TRUE(IsFileReadOnly(path));
  fs::permissions(platform::PathFromUtf8(path), fs::perms::owner_write, fs::perm_options::add);
  EXPECT_FALSE(IsFileReadOnly(path));
}

TEST(IsFolderWritableTest, ProbeFileIsCreatedAndRemoved) {
  TestFolder folder;
  EXPECT_TRUE(IsFolderWritable(platform::PathToUtf8(folder.path())));
  EXPECT_FALSE(fs::exists(folder.path() / "~test_write.tmp"));
}

TEST(IsFolderWritableTest, ExistingWritableProbeIsTruncatedAndRemoved) {
  TestFolder folder;
  std::ofstream(folder.path() / "~test_write.tmp") << "left over";
  EXPECT_TRUE(IsFolderWritable(platform::PathToUtf8(folder.path())));
  EXPECT_FALSE(fs::exists(folder.path() / "~test_write.tmp"));
}

TEST(IsFolderWritableTest, FailsWhenTheProbeCannotBeHadExclusively) {
  TestFolder folder;
  const std::string probe = folder.File("~test_write.tmp");
  {
    platform::FileStream holder(probe, platform::FileAccess::kRead,
                                platform::FileCreation::kOpenAlways, platform::kShareRead);
    EXPECT_FALSE(IsFolderWritable(platform::PathToUtf8(folder.path())));
  }
  EXPECT_TRUE(fs::exists(folder.path() / "~test_write.tmp"));
  EXPECT_FALSE(IsFolderWritable(folder.File("missing-folder")));
}

TEST(IsExeFolderWritableTest, ProbesBesideTheRunningExecutable) {
  const fs::path exe_folder = platform::PathFromUtf8(platform::ExecutablePath()).parent_path();
  ASSERT_FALSE(fs::exists(exe_folder / "~test_write.tmp"));
  EXPECT_TRUE(IsExeFolderWritable());  // the build folder is writable
  EXPECT_FALSE(fs::exists(exe_folder / "~test_write.tmp"));
}

}  // namespace
}  // namespace velumbra
