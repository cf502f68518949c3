// The system library's AES-256-CBC, one implementation per target (crypto_posix.cpp,
// crypto_win.cpp) behind the checks every target shares (crypto.cpp).
#pragma once

#include "platform/bytes.h"
#include "platform/crypto.h"

namespace velumbra::platform {

enum class CipherDirection { kEncrypt, kDecrypt };

// `blocks` is not empty and a whole number of 16-byte blocks; the caller has checked. No
// padding is added or removed. Throws std::runtime_error when the library fails.
Bytes RunAes256CbcBlocks(const AesKey256& key, const AesIv& iv, ByteView blocks,
                         CipherDirection direction);

}  // namespace velumbra::platform
