#include "tools/packer/update_keys.h"

#include <algorithm>
#include <optional>

#include "payload/base64.h"
#include "tools/packer/pack_errors.h"

namespace velumbra::packer {
namespace {

// The DER around the key bytes is fixed for P-256 (id-ecPublicKey, prime256v1).
constexpr std::uint8_t kPublicKeyPrefix[] = {0x30, 0x59, 0x30, 0x13, 0x06, 0x07, 0x2a, 0x86, 0x48,
                                             0xce, 0x3d, 0x02, 0x01, 0x06, 0x08, 0x2a, 0x86, 0x48,
                                             0xce, 0x3d, 0x03, 0x01, 0x07, 0x03, 0x42, 0x00};
constexpr std::uint8_t kPkcs8Prefix[] = {0x30, 0x81, 0x87, 0x02, 0x01, 0x00, 0x30, 0x13, 0x06,
                                         0x07, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x02, 0x01, 0x06,
                                         0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d, 0x03, 0x01, 0x07,
                                         0x04, 0x6d, 0x30, 0x6b, 0x02, 0x01, 0x01, 0x04, 0x20};
constexpr std::uint8_t kPkcs8Middle[] = {0xa1, 0x44, 0x03, 0x42, 0x00};
constexpr std::uint8_t kSec1Prefix[] = {0x30, 0x77, 0x02, 0x01, 0x01, 0x04, 0x20};
constexpr std::uint8_t kSec1Middle[] = {0xa0, 0x0a, 0x06, 0x08, 0x2a, 0x86, 0x48, 0xce, 0x3d,
                                        0x03, 0x01, 0x07, 0xa1, 0x44, 0x03, 0x42, 0x00};

void Append(Bytes& out, ByteView bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

std::string Pem(const std::string& label, const Bytes& der) {
  const std::string base64 = EncodeBase64(der);
  std::string pem = "-----BEGIN " + label + "-----\n";
  for (std::size_t at = 0; at < base64.size(); at += 64) pem += base64.substr(at, 64) + "\n";
  return pem + "-----END " + label + "-----\n";
}

// The DER inside the PEM block with this label; nullopt when there is no such block.
std::optional<Bytes> PemBlock(std::string_view pem, const std::string& label) {
  const std::string begin = "-----BEGIN " + label + "-----";
  const std::string end = "-----END " + label + "-----";
  const auto from = pem.find(begin);
  if (from == std::string_view::npos) return std::nullopt;
  const auto to = pem.find(end, from);
  if (to == std::string_view::npos) return std::nullopt;
  return DecodeBase64(pem.substr(from + begin.size(), to - from - begin.size()));
}

// `der` is prefix, `first_size` bytes, middle, `second_size` bytes: those two pieces.
bool Split(const Bytes& der, ByteView prefix, std::size_t first_size, ByteView middle,
           std::size_t second_size, ByteView& first, ByteView& second) {
  if (der.size() != prefix.size() + first_size + middle.size() + second_size) return false;
  const ByteView all(der);
  if (!std::equal(prefix.begin(), prefix.end(), all.begin())) return false;
  first = all.subspan(prefix.size(), first_size);
  const ByteView found_middle = all.subspan(prefix.size() + first_size, middle.size());
  if (!std::equal(middle.begin(), middle.end(), found_middle.begin())) return false;
  second = all.subspan(prefix.size() + first_size + middle.size());
  return true;
}

template <typename Array>
Array ToArray(ByteView bytes) {
  Array array{};
  std::copy(bytes.begin(), bytes.end(), array.begin());
  return array;
}

}  // namespace

std::string PublicKeyPem(const platform::EcP256PublicKey& key) {
  Bytes der;
  Append(der, kPublicKeyPrefix);
  Append(der, key);
  return Pem("PUBLIC KEY", der);
}

std::string PrivateKeyPem(const platform::EcP256KeyPair& key) {
  Bytes der;
  Append(der, kPkcs8Prefix);
  Append(der, key.private_key);
  Append(der, kPkcs8Middle);
  Append(der, key.public_key);
  return Pem("PRIVATE KEY", der);
}

platform::EcP256PublicKey ParsePublicKeyPem(std::string_view pem) {
  const auto der = PemBlock(pem, "PUBLIC KEY");
  if (!der) throw PackError("not a PEM public key (\"BEGIN PUBLIC KEY\")");
  if (der->size() != sizeof(kPublicKeyPrefix) + 65 ||
      !std::equal(std::begin(kPublicKeyPrefix), std::end(kPublicKeyPrefix), der->begin()) ||
      (*der)[sizeof(kPublicKeyPrefix)] != 0x04) {
    throw PackError("the public key is not an uncompressed P-256 key");
  }
  return ToArray<platform::EcP256PublicKey>(ByteView(*der).subspan(sizeof(kPublicKeyPrefix)));
}

platform::EcP256KeyPair ParsePrivateKeyPem(std::string_view pem) {
  ByteView scalar;
  ByteView point;
  if (const auto pkcs8 = PemBlock(pem, "PRIVATE KEY")) {
    if (!Split(*pkcs8, kPkcs8Prefix, 32, kPkcs8Middle, 65, scalar, point)) {
      throw PackError("the private key is not a P-256 key with its public part");
    }
    return {ToArray<platform::EcP256PrivateKey>(scalar), ToArray<platform::EcP256PublicKey>(point)};
  }
  if (const auto sec1 = PemBlock(pem, "EC PRIVATE KEY")) {
    if (!Split(*sec1, kSec1Prefix, 32, kSec1Middle, 65, scalar, point)) {
      throw PackError("the private key is not a P-256 key with its public part");
    }
    return {ToArray<platform::EcP256PrivateKey>(scalar), ToArray<platform::EcP256PublicKey>(point)};
  }
  throw PackError("not a PEM private key (\"BEGIN PRIVATE KEY\")");
}

}  // namespace velumbra::packer
