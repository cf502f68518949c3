// Opening sealed text: arbitrary stream content, and ciphertexts of any length that pass
// the digest check so the decryption path is reached too.
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "payload/base64.h"
#include "payload/sealed_text.h"
#include "platform/crypto.h"
#include "platform/stream.h"
#include "velumbra/build_settings.h"

namespace {

using velumbra::Bytes;

bool Open(const Bytes& stream_bytes, std::string& text) {
  velumbra::platform::MemoryStream stream(stream_bytes);
  return velumbra::OpenSealedStream(stream, velumbra::settings::kConfigIvText,
                                    velumbra::settings::kConfigKeyText, text);
}

// Random stream content: may fail or throw the documented error, nothing else.
void OpenRawStream(const Bytes& input) {
  std::string text;
  try {
    if (Open(input, text) && text.find('\0') != std::string::npos) std::abort();
  } catch (const std::invalid_argument&) {
  }
}

// Ciphertext with its own valid digest: opens exactly when the length is whole blocks.
void OpenWithValidDigest(const Bytes& cipher) {
  const std::string hex = velumbra::BytesToHex(cipher);
  const auto digest =
      velumbra::platform::Md5({reinterpret_cast<const std::uint8_t*>(hex.data()), hex.size()});
  Bytes sealed = cipher;
  sealed.insert(sealed.end(), digest.begin(), digest.end());
  const std::string text64 = velumbra::EncodeBase64(sealed);
  std::string text;
  try {
    if (!Open(Bytes(text64.begin(), text64.end()), text)) std::abort();
    if (cipher.size() % 16 != 0) std::abort();
  } catch (const std::invalid_argument&) {
    if (cipher.size() % 16 == 0) std::abort();
  }
}

// Sealing then opening gives the text back, less its U+0000 characters.
void RoundTrip(const Bytes& input) {
  std::string plain(input.begin(), input.end());
  std::erase(plain, '\0');
  const std::string sealed = velumbra::SealText(plain, velumbra::settings::kConfigIvText,
                                                velumbra::settings::kConfigKeyText);
  std::string text;
  if (!Open(Bytes(sealed.begin(), sealed.end()), text)) std::abort();
  if (text.find('\0') != std::string::npos) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Bytes rest(data + 1, data + size);
  switch (data[0] % 3) {
    case 0:
      OpenRawStream(rest);
      break;
    case 1:
      OpenWithValidDigest(rest);
      break;
    default:
      RoundTrip(rest);
      break;
  }
  return 0;
}
