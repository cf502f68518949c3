/*
 * Checks AES-256-CBC input lengths, then hands the work to the platform's RunAes256CbcBlocks,
 * which encryption and decryption share.
 */
#include "platform/crypto.h"

#include <stdexcept>

#include "platform/aes_cbc_blocks.h"

namespace velumbra::platform {
namespace {

constexpr std::size_t kAesBlockSize = 16;

Bytes RunCbc(const AesKey256& key, const AesIv& iv, ByteView data, CipherDirection direction) {
  // Example: 32 bytes pass as two blocks, while 20 bytes throw, because no padding is added.
  if (data.size() % kAesBlockSize != 0) {
    throw std::invalid_argument("AES-CBC data length is not a multiple of 16 bytes");
  }
  // Empty input returns here, so the platform code always gets at least one full block.
  if (data.empty()) return {};
  return RunAes256CbcBlocks(key, iv, data, direction);
}

}  // namespace

Bytes Aes256CbcEncrypt(const AesKey256& key, const AesIv& iv, ByteView data) {
  return RunCbc(key, iv, data, CipherDirection::kEncrypt);
}

Bytes Aes256CbcDecrypt(const AesKey256& key, const AesIv& iv, ByteView data) {
  return RunCbc(key, iv, data, CipherDirection::kDecrypt);
}

}  // namespace velumbra::platform
