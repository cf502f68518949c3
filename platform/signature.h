// SHA-256 and ECDSA over P-256 from the system's library (OpenSSL libcrypto on Linux, CNG on
// Windows). Keys and signatures travel in their raw forms, so both targets read and write
// the same bytes: a public key is the uncompressed point, a signature is r followed by s.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/bytes.h"

namespace velumbra::platform {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest Sha256(ByteView data);

// A digest over data that arrives in pieces (a download).
class Sha256Hasher {
 public:
  Sha256Hasher();
  ~Sha256Hasher();
  Sha256Hasher(const Sha256Hasher&) = delete;
  Sha256Hasher& operator=(const Sha256Hasher&) = delete;

  void Update(ByteView data);
  // The digest of everything passed so far; the hasher is spent afterwards.
  Sha256Digest Finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

using EcP256PublicKey = std::array<std::uint8_t, 65>;     // 0x04, X, Y (big-endian)
using EcP256PrivateKey = std::array<std::uint8_t, 32>;    // the scalar d (big-endian)
using EcdsaP256Signature = std::array<std::uint8_t, 64>;  // r, s (big-endian)

struct EcP256KeyPair {
  EcP256PrivateKey private_key{};
  EcP256PublicKey public_key{};
};

// A fresh key pair from the system's random source. Throws std::runtime_error on failure.
EcP256KeyPair GenerateEcP256KeyPair();

// ECDSA with SHA-256 over `message`. Throws std::runtime_error when the key is not a valid
// P-256 key pair.
EcdsaP256Signature SignEcdsaP256Sha256(const EcP256KeyPair& key, ByteView message);

// True only when `signature` is a valid ECDSA signature with SHA-256 of `message` by `key`.
// A key that is not a point on the curve, or a signature out of range, gives false.
bool VerifyEcdsaP256Sha256(const EcP256PublicKey& key, ByteView message,
                           const EcdsaP256Signature& signature);

}  // namespace velumbra::platform
