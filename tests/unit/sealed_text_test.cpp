/*
 * Tests the sealed-text format. Text is zero-padded to 16-byte blocks and encrypted with
 * AES-256-CBC, using a key cut or zero-padded to 32 bytes and an IV cut or padded to 16. The MD5
 * of the cipher's upper-case hex is appended, and the result is Base64 with CRLF after each full
 * 76-character line that has no padding. OpenSealedStream reverses this from the stream's start;
 * it rejects short input or a digest mismatch without touching its output and drops NUL characters
 * from the text. Helpers forge sealed input from raw bytes.
 */
#include "payload/sealed_text.h"

#include <gtest/gtest.h>

#include <string>

#include "payload/base64.h"
#include "platform/crypto.h"
#include "tests/unit/test_bytes.h"

namespace velumbra {
namespace {

using velumbra::testing::HexBytes;
using velumbra::testing::TextBytes;

constexpr std::string_view kIvText = "iV3&nT8w@Hs5cY1e";
// Both are 16 characters: as the IV they fill it exactly, and as the 32-byte key they are
// zero-padded, which EncryptBytesTest relies on below.
constexpr std::string_view kKeyText = "Vb7#kQ2m!Lp9zR4x";

struct OpenResult {
  bool opened = false;
  std::string text;
};

// The output starts as a marker so tests can see whether a failed open touched it.
OpenResult Open(std::string_view sealed, std::string_view iv = kIvText,
                std::string_view key = kKeyText) {
  // The stream holds the sealed text's bytes.
  platform::MemoryStream stream(TextBytes(sealed));
  OpenResult result{false, "untouched"};
  result.opened = OpenSealedStream(stream, iv, key, result.text);
  return result;
}

// Base64 only, with no encryption, so tests can forge sealed input from raw cipher-and-digest
// bytes.
std::string SealBytes(const Bytes& cipher_and_digest) { return EncodeBase64(cipher_and_digest); }

Bytes WithDigest(Bytes cipher) {
  const std::string hex = BytesToHex(cipher);
  // The digest is the MD5 of the cipher's hex text, not of the cipher bytes, which is the digest
  // OpenSealedStream accepts.
  const platform::Md5Digest digest = platform::Md5(TextBytes(hex));
  cipher.insert(cipher.end(), digest.begin(), digest.end());
  return cipher;
}

TEST(BytesToHexTest, WritesTwoUpperCaseDigitsPerByte) {
  EXPECT_EQ(BytesToHex(Bytes{0x0A, 0xFF}), "0AFF");
  EXPECT_EQ(BytesToHex(Bytes{0x00, 0x10, 0x9B, 0xC5}), "00109BC5");
  EXPECT_EQ(BytesToHex(Bytes{}), "");
}

TEST(EncryptBytesTest, FillsTheLastBlockWithZeroBytes) {
  const Bytes key = TextBytes(kKeyText);
  const Bytes iv = TextBytes(kIvText);
  // Value-initialised arrays are all zeros, so copying 16 bytes into them mirrors the zero-padding
  // EncryptBytes applies to short keys and IVs.
  platform::AesKey256 full_key{};
  std::copy(key.begin(), key.end(), full_key.begin());
  platform::AesIv full_iv{};
  std::copy(iv.begin(), iv.end(), full_iv.begin());

  Bytes padded = TextBytes("abc");
  // Three bytes of text become one 16-byte block, the rest zeros; decryption returns the zeros
  // too, leaving their removal to OpenSealedStream.
  padded.resize(16, 0);
  const Bytes cipher = EncryptBytes(TextBytes("abc"), key, iv);
  EXPECT_EQ(cipher, platform::Aes256CbcEncrypt(full_key, full_iv, padded));
  EXPECT_EQ(DecryptBytes(cipher, key, iv), padded);
}

TEST(EncryptBytesTest, AddsNothingToWholeBlocksAndNothingToEmptyInput) {
  const Bytes sixteen = TextBytes("0123456789abcdef");
  const Bytes cipher = EncryptBytes(sixteen, TextBytes(kKeyText), TextBytes(kIvText));
  EXPECT_EQ(cipher.size(), 16u);
  EXPECT_EQ(DecryptBytes(cipher, TextBytes(kKeyText), TextBytes(kIvText)), sixteen);
  // Empty input gives an empty cipher, not a block of padding.
  EXPECT_TRUE(EncryptBytes({}, TextBytes(kKeyText), TextBytes(kIvText)).empty());
  EXPECT_TRUE(DecryptBytes({}, TextBytes(kKeyText), TextBytes(kIvText)).empty());
}

TEST(EncryptBytesTest, CutsLongKeysAndIvsAndZeroPadsShortOnes) {
  const Bytes plain = TextBytes("some configuration text");
  const Bytes key40 = TextBytes("0123456789ABCDEFGHIJKLMNOPQRSTUV-ignored");
  const Bytes iv20 = TextBytes("fedcba9876543210XXXX");
  const Bytes key32(key40.begin(), key40.begin() + 32);
  const Bytes iv16(iv20.begin(), iv20.begin() + 16);
  EXPECT_EQ(EncryptBytes(plain, key40, iv20), EncryptBytes(plain, key32, iv16));

  Bytes key_with_zeros = TextBytes(kKeyText);
  key_with_zeros.resize(32, 0);
  Bytes iv_with_zeros = TextBytes("short");
  iv_with_zeros.resize(16, 0);
  EXPECT_EQ(EncryptBytes(plain, TextBytes(kKeyText), TextBytes("short")),
            EncryptBytes(plain, key_with_zeros, iv_with_zeros));
  // The 32nd key byte still counts.
  Bytes other_key = key32;
  // Flipping the lowest bit of byte 31 shows the key is cut at 32 bytes, not earlier.
  other_key[31] ^= 1;
  EXPECT_NE(EncryptBytes(plain, other_key, iv16), EncryptBytes(plain, key32, iv16));
}

TEST(DecryptBytesTest, ThrowsForPartialBlocks) {
  EXPECT_THROW(DecryptBytes(Bytes(15, 1), TextBytes(kKeyText), TextBytes(kIvText)),
               std::invalid_argument);
}

TEST(SealTextTest, MatchesIndependentlyComputedSealedText) {
  // Computed with the openssl command line and Python's hashlib.
  EXPECT_EQ(SealText(R"({"EX_Language_ID":2})", kIvText, kKeyText),
            "kOhP3MO1JWcU+H6P9CmO7Zhe5pKzUaQItR06/o13RaaaB80pWXqWYavxcRHYs4tW");
}

TEST(SealTextTest, EmptyTextSealsToTheDigestOfNothing) {
  const std::string sealed = SealText("", kIvText, kKeyText);
  EXPECT_EQ(sealed, "1B2M2Y8AsgTpgAmY7PhCfg==");  // Base64 of MD5("")
  const OpenResult result = Open(sealed);
  EXPECT_TRUE(result.opened);
  EXPECT_EQ(result.text, "");
}

TEST(SealTextTest, SixteenBytesOfTextGiveThirtyTwoBytesBeforeBase64) {
  const std::string sealed = SealText("0123456789abcdef", kIvText, kKeyText);
  // No padding block is added: 16 cipher bytes plus 16 digest bytes make 32, and 11 Base64 groups
  // make 44 characters on one line.
  EXPECT_EQ(DecodeBase64(sealed).size(), 32u);
  EXPECT_EQ(sealed.size(), 44u);
}

struct LineBreakCase {
  std::size_t plain_length;
  std::size_t sealed_length;
  bool ends_with_line_break;
};

class SealTextLineBreakTest : public ::testing::TestWithParam<LineBreakCase> {};

TEST_P(SealTextLineBreakTest, BreaksAfterFullLinesOfWholeGroups) {
  // C||D is the plain length rounded up to 16 plus 16, so 20 gives 48 and 1008 gives 1024; 57
  // bytes fill one 76-character line.
  const std::string sealed = SealText(std::string(GetParam().plain_length, 'x'), kIvText, kKeyText);
  EXPECT_EQ(sealed.size(), GetParam().sealed_length);
  EXPECT_EQ(sealed.ends_with("\r\n"), GetParam().ends_with_line_break);
  // Every line but a last one without break is 76 characters long.
  std::size_t start = 0;
  for (std::size_t end; (end = sealed.find("\r\n", start)) != std::string::npos; start = end + 2) {
    EXPECT_EQ(end - start, 76u) << "line starting at " << start;
  }
  // The text after the last break is at most one line and holds no CR or LF of its own.
  EXPECT_LE(sealed.size() - start, 76u);
  EXPECT_EQ(sealed.find_first_of("\r\n", start), std::string::npos);
  EXPECT_TRUE(Open(sealed).opened);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, SealTextLineBreakTest,
    ::testing::Values(
        // 48 bytes of C||D: 64 characters on one short line.
        LineBreakCase{20, 64, false},
        // 912 bytes = 16 lines of 57 bytes: every line full, the last one too.
        LineBreakCase{896, 16 * 78, true},
        // 512 bytes: 9 full lines, the last ending in '=', which gets no break.
        LineBreakCase{496, 9 * 76 + 8 * 2, false},
        // 64 bytes: one full line and a short one.
        LineBreakCase{48, 78 + 12, false},
        // 1024 bytes: 17 full lines and a full one ending in "==".
        LineBreakCase{1008, 18 * 76 + 17 * 2, false}));

TEST(OpenSealedStreamTest, RoundTripsText) {
  const std::string plain = R"({"EX_Title_String":"Demo","EX_SplashDelay":3})";
  const OpenResult result = Open(SealText(plain, kIvText, kKeyText));
  EXPECT_TRUE(result.opened);
  EXPECT_EQ(result.text, plain);
}

TEST(OpenSealedStreamTest, NeedsTheSameIvAndKeyInTheSameOrder) {
  const std::string sealed = SealText("a text long enough for two blocks", kIvText, kKeyText);
  EXPECT_EQ(Open(sealed, kIvText, kKeyText).text, "a text long enough for two blocks");
  // Only the decrypted text is compared, since the digest is taken over the cipher bytes alone.
  EXPECT_NE(Open(sealed, kKeyText, kIvText).text, "a text long enough for two blocks");
}

TEST(OpenSealedStreamTest, AcceptsLinesSplitAnywhereAndLostPadding) {
  // 32 bytes of C||D: the Base64 ends in '='.
  const std::string sealed = SealText(std::string(10, 'q'), kIvText, kKeyText);
  ASSERT_TRUE(sealed.ends_with("=")) << sealed;
  std::string mangled;
  for (std::size_t i = 0; i < sealed.size(); ++i) {
    if (sealed[i] == '=') continue;
    mangled += sealed[i];
    // After every tenth character a CRLF and a space are inserted, and every '=' is left out, yet
    // the bytes decode the same.
    if (i % 10 == 9) mangled += "\r\n ";
  }
  const OpenResult result = Open(mangled);
  EXPECT_TRUE(result.opened);
  EXPECT_EQ(result.text, std::string(10, 'q'));
}

TEST(OpenSealedStreamTest, RejectsAnyChangedByteOfCipherOrDigest) {
  const Bytes good = DecodeBase64(SealText("tamper with me, please", kIvText, kKeyText));
  // 22 bytes of text make 2 blocks: 32 cipher bytes and 16 digest bytes, each of which is flipped
  // in turn.
  ASSERT_EQ(good.size(), 48u);
  for (std::size_t i = 0; i < good.size(); ++i) {
    Bytes changed = good;
    // XOR with 0x20 changes one bit of the byte.
    changed[i] ^= 0x20;
    const OpenResult result = Open(SealBytes(changed));
    EXPECT_FALSE(result.opened) << "byte " << i;
    EXPECT_EQ(result.text, "untouched") << "byte " << i;
  }
}

TEST(OpenSealedStreamTest, RejectsFewerThanSixteenBytes) {
  // These decode to at most 15 bytes: 4 characters give 3, and 20 give 15.
  for (const std::string_view sealed : {"", "\r\n", "QUJD", "AAAAAAAAAAAAAAAAAAAA"}) {
    const OpenResult result = Open(sealed);
    EXPECT_FALSE(result.opened) << sealed;
    EXPECT_EQ(result.text, "untouched");
  }
}

TEST(OpenSealedStreamTest, ExactlySixteenBytesAreADigestOfEmptyCipher) {
  // Sixteen bytes that are not MD5("") fail the check; MD5("") opens to empty text.
  EXPECT_FALSE(Open(SealBytes(Bytes(16, 0))).opened);
  const OpenResult result = Open(SealBytes(HexBytes("d41d8cd98f00b204e9800998ecf8427e")));
  EXPECT_TRUE(result.opened);
  EXPECT_EQ(result.text, "");
}

TEST(OpenSealedStreamTest, ThrowsForCipherOfPartialBlockWithMatchingDigest) {
  // The digest matches, so the failure comes from decrypting 15 bytes, which throws before the
  // output is written.
  platform::MemoryStream stream(TextBytes(SealBytes(WithDigest(Bytes(15, 0x5A)))));
  std::string text = "untouched";
  EXPECT_THROW(OpenSealedStream(stream, kIvText, kKeyText, text), std::invalid_argument);
  EXPECT_EQ(text, "untouched");
}

TEST(OpenSealedStreamTest, RemovesNulCharactersWhereverTheyStand) {
  const std::string plain("\0ab\0\0cd\0", 8);
  const OpenResult result = Open(SealText(plain, kIvText, kKeyText));
  EXPECT_TRUE(result.opened);
  // The zero padding added when sealing is dropped by the same rule, so the text ends at 'd' with
  // no trailing NULs.
  EXPECT_EQ(result.text, "abcd");
}

TEST(OpenSealedStreamTest, ReadsTheStreamFromItsStart) {
  platform::MemoryStream stream(TextBytes(SealText("from the start", kIvText, kKeyText)));
  // Opening rewinds the stream, so the ten skipped bytes are still read.
  stream.Seek(10);
  std::string text;
  EXPECT_TRUE(OpenSealedStream(stream, kIvText, kKeyText, text));
  EXPECT_EQ(text, "from the start");
}

}  // namespace
}  // namespace velumbra
