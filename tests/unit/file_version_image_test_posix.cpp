// On Linux the version of an executable is the version entry of its resource block.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "extras/file_version.h"
#include "payload/resource_block.h"
#include "tests/unit/test_folder.h"
#include "tests/unit/version_info_builder.h"

namespace velumbra {
namespace {

using velumbra::testing::BuildVersionInfo;
using velumbra::testing::TestFolder;

std::string ImageWithBlock(const TestFolder& folder, const ResourceBlock& block) {
  const std::string path = folder.File("shell");
  const Bytes serialized = SerializeResourceBlock(block);
  std::ofstream out(platform::PathFromUtf8(path), std::ios::binary);
  out << "\x7f"
         "ELF image bytes";
  out.write(reinterpret_cast<const char*>(serialized.data()),
            static_cast<std::streamsize>(serialized.size()));
  return path;
}

TEST(FileVersionImagePosixTest, OnlyTheVersionEntryCounts) {
  TestFolder folder;
  ResourceBlock block;
  block.Put({kResourceTypeRcData, "VS_VERSION_INFO", BuildVersionInfo({0x00010002, 0x0000000F})});
  EXPECT_EQ(GetFileVersionString(ImageWithBlock(folder, block)), "");
  block.Put({kResourceTypeVersion, "VS_VERSION_INFO", BuildVersionInfo({0x00020000, 0x00030007})});
  EXPECT_EQ(GetFileVersionString(ImageWithBlock(folder, block)), "2.0.3.7");
}

}  // namespace
}  // namespace velumbra
