/*
 * Checks the AES-256-CBC encrypt and decrypt functions and the MD5 digest against known vectors.
 * The AES tests run one four-block vector in both directions, encrypting 64 bytes to 64 bytes with
 * no padding added. They then check that each call starts chaining from the IV it is given, that
 * empty input gives empty output, and that input that is not a whole number of 16-byte blocks is
 * refused. The MD5 suite compares raw digest bytes with hex strings.
 */
#include "platform/crypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/unit/test_bytes.h"

namespace velumbra::platform {
namespace {

using velumbra::testing::HexBytes;
using velumbra::testing::TextBytes;
using velumbra::testing::ToArray;

// NIST SP 800-38A, F.2.5 (CBC-AES256.Encrypt) and F.2.6 (CBC-AES256.Decrypt).
const AesKey256 kNistKey = ToArray<AesKey256>(
    HexBytes("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4"));
const AesIv kNistIv = ToArray<AesIv>(HexBytes("000102030405060708090a0b0c0d0e0f"));
const Bytes kNistPlain = HexBytes(
    "6bc1bee22e409f96e93d7e117393172a"
    "ae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52ef"
    "f69f2445df4f9b17ad2b417be66c3710");
const Bytes kNistCipher = HexBytes(
    "f58c4c04d6e5f1ba779eabfb5f7bfbd6"
    "9cfc4e967edb808d679f777bc6702c7d"
    "39f23369a9d9bacfa530e26304231461"
    "b2eb05e2c39be9fcda6c19078c6a9d1b");

TEST(Aes256CbcTest, EncryptsNistVector) {
  EXPECT_EQ(Aes256CbcEncrypt(kNistKey, kNistIv, kNistPlain), kNistCipher);
}

TEST(Aes256CbcTest, DecryptsNistVector) {
  EXPECT_EQ(Aes256CbcDecrypt(kNistKey, kNistIv, kNistCipher), kNistPlain);
}

TEST(Aes256CbcTest, ChainsFromTheGivenIvOnEveryCall) {
  // Block two of the vector alone, chained from block one's ciphertext: the IV buffer
  // must not carry state between calls.
  const AesIv second_iv = ToArray<AesIv>(Bytes(kNistCipher.begin(), kNistCipher.begin() + 16));
  // CBC feeds each block the previous ciphertext block, so plaintext bytes 16–31 encrypted under
  // block one's ciphertext must give exactly ciphertext bytes 16–31.
  const Bytes second_plain(kNistPlain.begin() + 16, kNistPlain.begin() + 32);
  const Bytes second_cipher(kNistCipher.begin() + 16, kNistCipher.begin() + 32);
  EXPECT_EQ(Aes256CbcEncrypt(kNistKey, second_iv, second_plain), second_cipher);
  EXPECT_EQ(Aes256CbcEncrypt(kNistKey, second_iv, second_plain), second_cipher);
  EXPECT_EQ(Aes256CbcDecrypt(kNistKey, second_iv, second_cipher), second_plain);
}

// Zero bytes is a whole number of blocks (zero), so neither direction throws.
TEST(Aes256CbcTest, EmptyDataGivesEmptyOutput) {
  EXPECT_TRUE(Aes256CbcEncrypt(kNistKey, kNistIv, {}).empty());
  EXPECT_TRUE(Aes256CbcDecrypt(kNistKey, kNistIv, {}).empty());
}

// Each of 1, 15, 17 and 63 leaves a remainder modulo 16. Both directions throw
// std::invalid_argument rather than padding or truncating.
TEST(Aes256CbcTest, RejectsPartialBlocks) {
  for (const std::size_t length : {1u, 15u, 17u, 63u}) {
    const Bytes data(length, 0x41);
    EXPECT_THROW(Aes256CbcEncrypt(kNistKey, kNistIv, data), std::invalid_argument) << length;
    EXPECT_THROW(Aes256CbcDecrypt(kNistKey, kNistIv, data), std::invalid_argument) << length;
  }
}

struct Md5Case {
  std::string message;
  std::string digest_hex;
};

class Md5Test : public ::testing::TestWithParam<Md5Case> {};

// The digest array is copied into Bytes so that it compares with HexBytes output as the same type.
TEST_P(Md5Test, MatchesRfc1321Suite) {
  const Md5Digest digest = Md5(TextBytes(GetParam().message));
  EXPECT_EQ(Bytes(digest.begin(), digest.end()), HexBytes(GetParam().digest_hex));
}

INSTANTIATE_TEST_SUITE_P(
    Rfc1321, Md5Test,
    ::testing::Values(Md5Case{"", "d41d8cd98f00b204e9800998ecf8427e"},
                      Md5Case{"a", "0cc175b9c0f1b6a831c399e269772661"},
                      Md5Case{"abc", "900150983cd24fb0d6963f7d28e17f72"},
                      Md5Case{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
                      Md5Case{"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
                      Md5Case{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
                              "d174ab98d277d9f5a5611c2c9f419d9f"},
                      Md5Case{"1234567890123456789012345678901234567890"
                              "1234567890123456789012345678901234567890",
                              "57edf4a22be3c955ac49da2e2107b67a"}));

}  // namespace
}  // namespace velumbra::platform
