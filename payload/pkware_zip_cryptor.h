// The traditional PKWARE zip cipher (APPNOTE "Traditional PKWARE Encryption").
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace velumbra {

// A plain value: copying it saves the cipher's position inside an entry, so a reader can
// resume decrypting from a saved point instead of from the encryption header.
class TPKWAREZipCryptor {
 public:
  // APassword holds the password's ANSI bytes (see platform::Utf8ToAnsi). Both directions
  // start from the same keys; AEncrypt is kept for the shape of the call.
  void Init(std::string_view APassword, bool AEncrypt);

  // In place. The keys carry over from one buffer to the next.
  void Encrypt(std::span<std::uint8_t> Buffer);
  void Decrypt(std::span<std::uint8_t> Buffer);

  bool operator==(const TPKWAREZipCryptor&) const = default;

 private:
  // Three 32-bit keys, each kept in a 64-bit cell.
  std::array<std::uint64_t, 3> FKey{0x12345678, 0x23456789, 0x34567890};
};

}  // namespace velumbra
