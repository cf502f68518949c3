#include "payload/pkware_zip_cryptor.h"

#include <zlib.h>

namespace velumbra {
namespace {

// The keys as the cipher uses them. Each pass works on a 32-bit copy and stores it back to
// the 64-bit cells when done: 64-bit arithmetic per byte costs a 32-bit process dearly, and a
// copy the byte writes can't alias stays in registers.
struct Keys {
  std::uint32_t k0, k1, k2;
};

// One step of the reflected CRC-32 (polynomial 0xEDB88320), zlib's table.
std::uint32_t Crc32Step(std::uint32_t crc, std::uint8_t byte) {
  static const z_crc_t* const table = get_crc_table();
  return static_cast<std::uint32_t>(table[(crc ^ byte) & 0xFF]) ^ (crc >> 8);
}

void UpdateKeys(Keys& keys, std::uint8_t plain) {
  keys.k0 = Crc32Step(keys.k0, plain);
  keys.k1 = (keys.k1 + (keys.k0 & 0xFF)) * 134775813u + 1;
  keys.k2 = Crc32Step(keys.k2, static_cast<std::uint8_t>(keys.k1 >> 24));
}

std::uint8_t KeyStreamByte(const Keys& keys) {
  const std::uint32_t t = (keys.k2 & 0xFFFF) | 2u;
  return static_cast<std::uint8_t>((t * (t ^ 1u)) >> 8);
}

Keys Load(const std::array<std::uint64_t, 3>& cells) {
  return {static_cast<std::uint32_t>(cells[0]), static_cast<std::uint32_t>(cells[1]),
          static_cast<std::uint32_t>(cells[2])};
}

void Store(const Keys& keys, std::array<std::uint64_t, 3>& cells) {
  cells = {keys.k0, keys.k1, keys.k2};
}

}  // namespace

void TPKWAREZipCryptor::Init(std::string_view APassword, bool /*AEncrypt*/) {
  Keys keys{0x12345678, 0x23456789, 0x34567890};
  for (const char c : APassword) UpdateKeys(keys, static_cast<std::uint8_t>(c));
  Store(keys, FKey);
}

void TPKWAREZipCryptor::Encrypt(std::span<std::uint8_t> Buffer) {
  Keys keys = Load(FKey);
  for (std::uint8_t& byte : Buffer) {
    const std::uint8_t key_byte = KeyStreamByte(keys);
    UpdateKeys(keys, byte);
    byte ^= key_byte;
  }
  Store(keys, FKey);
}

void TPKWAREZipCryptor::Decrypt(std::span<std::uint8_t> Buffer) {
  Keys keys = Load(FKey);
  for (std::uint8_t& byte : Buffer) {
    byte ^= KeyStreamByte(keys);
    UpdateKeys(keys, byte);
  }
  Store(keys, FKey);
}

}  // namespace velumbra
