#include "payload/sealed_text.h"

#include <algorithm>
#include <cstring>

#include "payload/base64.h"
#include "platform/ansi_codepage.h"
#include "platform/crypto.h"
#include "platform/hex_text.h"

namespace velumbra {
namespace {

constexpr std::size_t kBlockSize = 16;
constexpr std::size_t kDigestSize = 16;
constexpr std::size_t kLineLength = 76;

// Copies as many bytes as fit into a zero-filled buffer.
template <typename Buffer>
Buffer ZeroPaddedCopy(ByteView bytes) {
  Buffer buffer{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), buffer.size()), buffer.begin());
  return buffer;
}

std::string_view AsText(ByteView bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

platform::Md5Digest DigestOfCipher(ByteView cipher) {
  return platform::Md5(AsBytes(BytesToHex(cipher)));
}

// A full line gets CR LF unless it ends in '=' padding; a shorter last line gets none.
std::string BreakIntoLines(std::string_view base64) {
  std::string text;
  text.reserve(base64.size() + base64.size() / kLineLength * 2);
  for (std::size_t start = 0; start < base64.size(); start += kLineLength) {
    const std::string_view line = base64.substr(start, kLineLength);
    text += line;
    if (line.size() == kLineLength && line.back() != '=') text += "\r\n";
  }
  return text;
}

std::string WithoutNulCharacters(std::string text) {
  std::erase(text, '\0');
  return text;
}

}  // namespace

Bytes EncryptBytes(ByteView plain, ByteView key, ByteView iv) {
  Bytes padded(plain.begin(), plain.end());
  padded.resize((plain.size() + kBlockSize - 1) / kBlockSize * kBlockSize, 0);
  return platform::Aes256CbcEncrypt(ZeroPaddedCopy<platform::AesKey256>(key),
                                    ZeroPaddedCopy<platform::AesIv>(iv), padded);
}

Bytes DecryptBytes(ByteView cipher, ByteView key, ByteView iv) {
  return platform::Aes256CbcDecrypt(ZeroPaddedCopy<platform::AesKey256>(key),
                                    ZeroPaddedCopy<platform::AesIv>(iv), cipher);
}

std::string BytesToHex(ByteView bytes) {
  return platform::HexText(bytes, platform::HexCase::kUpper);
}

std::string SealText(std::string_view plain_text, std::string_view iv_text,
                     std::string_view key_text) {
  const std::string plain = platform::Utf8ToAnsi(plain_text);
  const std::string key = platform::Utf8ToAnsi(key_text);
  const std::string iv = platform::Utf8ToAnsi(iv_text);
  Bytes sealed = EncryptBytes(AsBytes(plain), AsBytes(key), AsBytes(iv));
  const platform::Md5Digest digest = DigestOfCipher(sealed);
  sealed.insert(sealed.end(), digest.begin(), digest.end());
  return BreakIntoLines(EncodeBase64(sealed));
}

bool OpenSealedStream(platform::Stream& stream, std::string_view iv_text, std::string_view key_text,
                      std::string& plain_text) {
  const Bytes raw = platform::ReadAll(stream);
  // The stream holds ANSI text; characters outside the Base64 alphabet are skipped.
  const Bytes sealed = DecodeBase64(platform::AnsiToUtf8(AsText(raw)));
  if (sealed.size() < kDigestSize) return false;

  const ByteView cipher(sealed.data(), sealed.size() - kDigestSize);
  const platform::Md5Digest digest = DigestOfCipher(cipher);
  if (std::memcmp(digest.data(), sealed.data() + cipher.size(), kDigestSize) != 0) return false;

  const std::string key = platform::Utf8ToAnsi(key_text);
  const std::string iv = platform::Utf8ToAnsi(iv_text);
  const Bytes plain = DecryptBytes(cipher, AsBytes(key), AsBytes(iv));
  // Dropping U+0000 removes the zero padding of the last block.
  plain_text = WithoutNulCharacters(platform::AnsiToUtf8(AsText(plain)));
  return true;
}

}  // namespace velumbra
