/*
 * Checks the Base64 encoder and decoder against the RFC 4648 vectors in both directions and the
 * standard '+' and '/' digits. The decoder skips characters outside the alphabet, accepts missing
 * padding and drops leftover bits. All 256 byte values must round-trip without line breaks.
 */
#include "payload/base64.h"

#include <gtest/gtest.h>

#include "tests/unit/test_bytes.h"

namespace velumbra {
namespace {

using velumbra::testing::TextBytes;

struct Base64Case {
  std::string plain;
  std::string encoded;
};

class Base64Rfc4648Test : public ::testing::TestWithParam<Base64Case> {};

// RFC 4648, section 10.
TEST_P(Base64Rfc4648Test, EncodesAndDecodesTestVector) {
  EXPECT_EQ(EncodeBase64(TextBytes(GetParam().plain)), GetParam().encoded);
  EXPECT_EQ(DecodeBase64(GetParam().encoded), TextBytes(GetParam().plain));
}

INSTANTIATE_TEST_SUITE_P(Vectors, Base64Rfc4648Test,
                         ::testing::Values(Base64Case{"", ""}, Base64Case{"f", "Zg=="},
                                           Base64Case{"fo", "Zm8="}, Base64Case{"foo", "Zm9v"},
                                           Base64Case{"foob", "Zm9vYg=="},
                                           Base64Case{"fooba", "Zm9vYmE="},
                                           Base64Case{"foobar", "Zm9vYmFy"}));

TEST(Base64Test, UsesPlusAndSlashForTheLastTwoDigits) {
  // 0xFB 0xFF 0xBF splits into the 6-bit groups 62, 63, 62, 63, which are the digits '+', '/',
  // '+', '/'.
  EXPECT_EQ(EncodeBase64(Bytes{0xFB, 0xFF, 0xBF}), "+/+/");
  EXPECT_EQ(DecodeBase64("+/+/"), (Bytes{0xFB, 0xFF, 0xBF}));
}

TEST(Base64Test, DecodingSkipsCharactersOutsideTheAlphabet) {
  EXPECT_EQ(DecodeBase64("Zm9v\r\nYmFy"), TextBytes("foobar"));
  EXPECT_EQ(DecodeBase64(" Zm 9v\tYg\n"), TextBytes("foob"));
  EXPECT_EQ(DecodeBase64("Zm8"), TextBytes("fo"));  // padding lost
  // Each byte of the multibyte character lies outside the alphabet and is skipped.
  EXPECT_EQ(DecodeBase64("Z\xC3\xA9m8="), TextBytes("fo"));
}

TEST(Base64Test, DropsTrailingBitsThatMakeNoWholeByte) {
  // One digit carries only 6 bits, which is less than a byte, so nothing is decoded.
  EXPECT_EQ(DecodeBase64("Z"), Bytes{});
  // Four digits give "foo"; the fifth adds only 6 bits, which are dropped.
  EXPECT_EQ(DecodeBase64("Zm9vY"), TextBytes("foo"));
}

TEST(Base64Test, RoundTripsEveryByteValue) {
  Bytes all(256);
  for (int i = 0; i < 256; ++i) all[i] = static_cast<std::uint8_t>(i);
  const std::string encoded = EncodeBase64(all);
  // 256 bytes are 85 full groups of three plus one byte, so 86 groups of four characters: 344.
  EXPECT_EQ(encoded.size(), 344u);
  // The encoder never inserts line breaks.
  EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(DecodeBase64(encoded), all);
}

}  // namespace
}  // namespace velumbra
