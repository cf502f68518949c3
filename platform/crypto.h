// Block cipher, digest and random bytes from the system's library (OpenSSL libcrypto on Linux, CNG
// on Windows).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/bytes.h"

namespace velumbra::platform {

using AesKey256 = std::array<std::uint8_t, 32>;
using AesIv = std::array<std::uint8_t, 16>;
using Md5Digest = std::array<std::uint8_t, 16>;

// AES-256-CBC without padding. The data length must be a multiple of 16,
// otherwise std::invalid_argument is thrown. Empty data gives empty output.
Bytes Aes256CbcEncrypt(const AesKey256& key, const AesIv& iv, ByteView data);
Bytes Aes256CbcDecrypt(const AesKey256& key, const AesIv& iv, ByteView data);

Md5Digest Md5(ByteView data);

// Fills `size` bytes from the system's cryptographic random source (RAND_bytes, or
// BCryptGenRandom with the system-preferred generator). Throws std::runtime_error when the
// source fails.
void FillRandom(std::uint8_t* data, std::size_t size);

}  // namespace velumbra::platform
