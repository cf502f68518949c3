#include "payload/pkware_zip_cryptor.h"

#include <zlib.h>

namespace velumbra {
namespace {

constexpr std::uint64_t kLow32 = 0xFFFFFFFFu;

// One step of the reflected CRC-32 (polynomial 0xEDB88320), zlib's table.
std::uint64_t Crc32Step(std::uint64_t crc, std::uint8_t byte) {
  static const z_crc_t* const table = get_crc_table();
  return (table[(crc ^ byte) & 0xFF] ^ ((crc & kLow32) >> 8)) & kLow32;
}

}  // namespace

void TPKWAREZipCryptor::Init(std::string_view APassword, bool /*AEncrypt*/) {
  FKey = {0x12345678, 0x23456789, 0x34567890};
  for (const char c : APassword) UpdateKeys(static_cast<std::uint8_t>(c));
}

void TPKWAREZipCryptor::Encrypt(std::span<std::uint8_t> Buffer) {
  for (std::uint8_t& byte : Buffer) {
    const std::uint8_t key_byte = KeyStreamByte();
    UpdateKeys(byte);
    byte ^= key_byte;
  }
}

void TPKWAREZipCryptor::Decrypt(std::span<std::uint8_t> Buffer) {
  for (std::uint8_t& byte : Buffer) {
    byte ^= KeyStreamByte();
    UpdateKeys(byte);
  }
}

void TPKWAREZipCryptor::UpdateKeys(std::uint8_t plain) {
  FKey[0] = Crc32Step(FKey[0], plain);
  FKey[1] = ((FKey[1] + (FKey[0] & 0xFF)) * 134775813u + 1) & kLow32;
  FKey[2] = Crc32Step(FKey[2], static_cast<std::uint8_t>(FKey[1] >> 24));
}

std::uint8_t TPKWAREZipCryptor::KeyStreamByte() const {
  const std::uint32_t t = static_cast<std::uint32_t>(FKey[2] & 0xFFFF) | 2u;
  return static_cast<std::uint8_t>((t * (t ^ 1u)) >> 8);
}

}  // namespace velumbra
