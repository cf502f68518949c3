#include "platform/signature.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "tests/unit/test_bytes.h"

namespace velumbra::platform {
namespace {

using velumbra::testing::HexBytes;
using velumbra::testing::TextBytes;
using velumbra::testing::ToArray;

// A key made and a message signed by `openssl ecparam -name prime256v1 -genkey` and
// `openssl dgst -sha256 -sign`, so each target checks against another implementation.
const EcP256PrivateKey kPrivate = ToArray<EcP256PrivateKey>(
    HexBytes("c6d63b0016fccb2467b4b7b30a837b11c02ed7273e726bc35f6dddc61c7e0170"));
const EcP256PublicKey kPublic = ToArray<EcP256PublicKey>(
    HexBytes("0430e5fd4920dcf13c8248357a6115d80b9ff1020b55774fadb763d00f8316541c"
             "8640ed91bd16d32a934b0e6016205b90e9c2a067594ce6454651bd3dd7244e3b"));
const Bytes kMessage = TextBytes("VelumbraUpdate 1\nVersion: 1.1.0.0\n");
const EcdsaP256Signature kSignature = ToArray<EcdsaP256Signature>(
    HexBytes("1bb8cd2f0b3fcbca3c6f44c576eaec5531705f26668925465c66aed794a5d229"
             "1d75ca14b54af276c294f20bc75a24b9bd0b9e4660f4cb04a30e96c17115f2f0"));

TEST(Sha256Test, KnownDigests) {
  struct Case {
    std::string input;
    std::string digest;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {std::string(kMessage.begin(), kMessage.end()),
       "938ffac9092d7acae17308464f9ba519c9d4fb4b59625f8ce594c00fd3b96136"},
  };
  for (const Case& c : cases) {
    const Sha256Digest digest = Sha256(TextBytes(c.input));
    EXPECT_EQ(Bytes(digest.begin(), digest.end()), HexBytes(c.digest)) << c.input;
  }
}

TEST(Sha256Test, PiecesGiveTheDigestOfTheWhole) {
  const Bytes whole = TextBytes("the quick brown fox jumps over the lazy dog, twice over");
  Sha256Hasher hasher;
  hasher.Update(ByteView(whole).subspan(0, 7));
  hasher.Update(ByteView(whole).subspan(7, 0));
  hasher.Update(ByteView(whole).subspan(7));
  EXPECT_EQ(hasher.Finish(), Sha256(whole));
}

TEST(EcdsaP256Test, FixedVectorVerifies) {
  EXPECT_TRUE(VerifyEcdsaP256Sha256(kPublic, kMessage, kSignature));
}

TEST(EcdsaP256Test, AnyChangeFailsVerification) {
  Bytes message = kMessage;
  message.back() ^= 0x01;
  EXPECT_FALSE(VerifyEcdsaP256Sha256(kPublic, message, kSignature));

  EcdsaP256Signature signature = kSignature;
  signature[40] ^= 0x80;
  EXPECT_FALSE(VerifyEcdsaP256Sha256(kPublic, kMessage, signature));

  EXPECT_FALSE(VerifyEcdsaP256Sha256(kPublic, kMessage, EcdsaP256Signature{}));  // r = s = 0
  EcdsaP256Signature all_ones;
  all_ones.fill(0xFF);  // r and s above the group order
  EXPECT_FALSE(VerifyEcdsaP256Sha256(kPublic, kMessage, all_ones));

  EcP256PublicKey off_curve = kPublic;
  off_curve[64] ^= 0x01;
  EXPECT_FALSE(VerifyEcdsaP256Sha256(off_curve, kMessage, kSignature));
  EcP256PublicKey compressed_marker = kPublic;
  compressed_marker[0] = 0x02;
  EXPECT_FALSE(VerifyEcdsaP256Sha256(compressed_marker, kMessage, kSignature));

  EXPECT_FALSE(VerifyEcdsaP256Sha256(GenerateEcP256KeyPair().public_key, kMessage, kSignature));
}

TEST(EcdsaP256Test, SignedHereVerifiesOnlyWithItsKey) {
  const EcP256KeyPair fixed{kPrivate, kPublic};
  const Bytes message = TextBytes("another message");
  const EcdsaP256Signature signature = SignEcdsaP256Sha256(fixed, message);
  EXPECT_TRUE(VerifyEcdsaP256Sha256(kPublic, message, signature));

  const EcP256KeyPair fresh = GenerateEcP256KeyPair();
  EXPECT_EQ(fresh.public_key[0], 0x04);
  EXPECT_NE(fresh.public_key, kPublic);
  const EcdsaP256Signature fresh_signature = SignEcdsaP256Sha256(fresh, message);
  EXPECT_TRUE(VerifyEcdsaP256Sha256(fresh.public_key, message, fresh_signature));
  EXPECT_FALSE(VerifyEcdsaP256Sha256(kPublic, message, fresh_signature));
}

}  // namespace
}  // namespace velumbra::platform
