#include "payload/path_hash.h"

#include <gtest/gtest.h>

#include <string>

namespace velumbra {
namespace {

// Reference values published with lookup3.c's self test.
TEST(PathHashTest, HashLittleMatchesLookup3ReferenceValues) {
  EXPECT_EQ(HashLittle(AsBytes(""), 0), 0xDEADBEEFu);
  EXPECT_EQ(HashLittle(AsBytes(""), 0xDEADBEEF), 0xBD5B7DDEu);
  EXPECT_EQ(HashLittle(AsBytes("Four score and seven years ago"), 0), 0x17770551u);
  EXPECT_EQ(HashLittle(AsBytes("Four score and seven years ago"), 1), 0xCD628161u);
}

TEST(PathHashTest, TextIsHashedAsUtf16LittleEndian) {
  // "A" is the bytes 41 00; a Chinese character and one beyond the BMP use their UTF-16 units.
  EXPECT_EQ(Utf8ToUtf16LeBytes("A"), (Bytes{0x41, 0x00}));
  EXPECT_EQ(Utf8ToUtf16LeBytes("\xE4\xB8\xAD"), (Bytes{0x2D, 0x4E}));
  EXPECT_EQ(Utf8ToUtf16LeBytes("\xF0\x9F\x98\x80"), (Bytes{0x3D, 0xD8, 0x00, 0xDE}));
  EXPECT_EQ(Utf8ToUtf16LeBytes("\xFF"), (Bytes{0xFD, 0xFF}));

  const Bytes units = Utf8ToUtf16LeBytes("C:\\Apps\\");
  char expected[9];
  std::snprintf(expected, sizeof expected, "%08X", HashLittle(units, 0));
  EXPECT_EQ(PathHash("C:\\Apps\\"), expected);
}

TEST(PathHashTest, KeepsLeadingZerosAndUpperCase) {
  // Search a few texts for a hash below 0x10000000 to see the zero padding.
  for (int i = 0; i < 100000; ++i) {
    const std::string text = "folder" + std::to_string(i);
    const std::string hash = PathHash(text);
    ASSERT_EQ(hash.size(), 8u);
    ASSERT_EQ(hash.find_first_of("abcdef"), std::string::npos);
    if (hash[0] == '0') return;
  }
  FAIL() << "no hash with a leading zero found";
}

TEST(PathHashTest, DifferentFoldersDifferentHashes) {
  EXPECT_NE(PathHash("C:\\A\\"), PathHash("C:\\B\\"));
  EXPECT_NE(PathHash("C:\\A\\"), PathHash("c:\\a\\"));
}

}  // namespace
}  // namespace velumbra
