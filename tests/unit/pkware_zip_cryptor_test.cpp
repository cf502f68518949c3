#include "payload/pkware_zip_cryptor.h"

#include <gtest/gtest.h>

#include "platform/bytes.h"

namespace velumbra {
namespace {

// Produced by Python's zipfile._ZipDecrypter(b"secret") over these cipher bytes.
const Bytes kCipher = {0x00, 0x0a, 0x14, 0x1e, 0x28, 0x32, 0x3c, 0x46,
                       0x50, 0x5a, 0x64, 0x6e, 0x78, 0x82, 0x8c, 0x96};
const Bytes kPlain = {0xc8, 0x45, 0x1a, 0xf8, 0xde, 0xbb, 0x03, 0x41,
                      0x94, 0xd4, 0xb6, 0xc8, 0x1d, 0x94, 0x6d, 0x3c};

TEST(PkwareZipCryptorTest, MatchesAnIndependentImplementationBothWays) {
  TPKWAREZipCryptor cryptor;
  Bytes buffer = kCipher;
  cryptor.Init("secret", false);
  cryptor.Decrypt(buffer);
  EXPECT_EQ(buffer, kPlain);

  cryptor.Init("secret", true);
  cryptor.Encrypt(buffer);
  EXPECT_EQ(buffer, kCipher);
}

TEST(PkwareZipCryptorTest, KeysCarryOverBetweenBuffersAndCopiesResumeAlike) {
  TPKWAREZipCryptor whole;
  whole.Init("secret", false);
  Bytes expected = kCipher;
  whole.Decrypt(expected);

  TPKWAREZipCryptor pieces;
  pieces.Init("secret", false);
  Bytes buffer = kCipher;
  pieces.Decrypt(std::span(buffer).first(5));
  const TPKWAREZipCryptor saved = pieces;
  pieces.Decrypt(std::span(buffer).subspan(5));
  EXPECT_EQ(buffer, expected);

  // A copy taken mid-way decrypts the rest exactly as the original did.
  TPKWAREZipCryptor resumed = saved;
  Bytes rest(kCipher.begin() + 5, kCipher.end());
  resumed.Decrypt(rest);
  EXPECT_TRUE(std::equal(rest.begin(), rest.end(), expected.begin() + 5));
  EXPECT_EQ(resumed, pieces);
}

TEST(PkwareZipCryptorTest, InitStartsOverAndThePasswordMatters) {
  TPKWAREZipCryptor cryptor;
  cryptor.Init("secret", false);
  Bytes scratch = kCipher;
  cryptor.Decrypt(scratch);
  cryptor.Init("secret", false);
  Bytes again = kCipher;
  cryptor.Decrypt(again);
  EXPECT_EQ(again, kPlain);

  cryptor.Init("Secret", false);
  Bytes other = kCipher;
  cryptor.Decrypt(other);
  EXPECT_NE(other, kPlain);
}

}  // namespace
}  // namespace velumbra
