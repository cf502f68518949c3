/*
 * Supplies the CNG side of the crypto interface: raw AES-256-CBC over whole blocks, MD5 and random
 * bytes. Each call opens its own algorithm provider and builds its own key or hash object. RAII
 * owners release them when the call returns or throws.
 */
#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/aes_cbc_blocks.h"
#include "platform/cng_win.h"
#include "platform/crypto.h"

namespace velumbra::platform {
namespace {

using cng::AlgorithmProvider;
using cng::HashObject;
using cng::Require;

// Owns a CNG key object made from raw 32-byte key material and destroys it when it leaves scope.
class SymmetricKey {
 public:
  SymmetricKey(BCRYPT_ALG_HANDLE algorithm, const AesKey256& key) {
    // The API's key parameter is non-const, hence the cast.
    Require(
        BCryptGenerateSymmetricKey(algorithm, &handle_, nullptr, 0, const_cast<PUCHAR>(key.data()),
                                   static_cast<ULONG>(key.size()), 0),
        "generate key");
  }
  ~SymmetricKey() { BCryptDestroyKey(handle_); }
  SymmetricKey(const SymmetricKey&) = delete;
  SymmetricKey& operator=(const SymmetricKey&) = delete;
  BCRYPT_KEY_HANDLE get() const { return handle_; }

 private:
  BCRYPT_KEY_HANDLE handle_ = nullptr;
};

}  // namespace

Bytes RunAes256CbcBlocks(const AesKey256& key, const AesIv& iv, ByteView blocks,
                         CipherDirection direction) {
  AlgorithmProvider aes(BCRYPT_AES_ALGORITHM);
  // The mode is set on the provider before the key is generated, so the key uses CBC. The property
  // size is in bytes and includes the string's terminating null.
  Require(BCryptSetProperty(aes.get(), BCRYPT_CHAINING_MODE,
                            reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_CBC)),
                            sizeof(BCRYPT_CHAIN_MODE_CBC), 0),
          "set chaining mode");
  SymmetricKey symmetric_key(aes.get(), key);
  // CNG updates the IV buffer in place; the caller's stays untouched.
  AesIv chain = iv;
  // The input is copied into its own buffer because the API takes a non-const input pointer.
  Bytes in(blocks.begin(), blocks.end());
  Bytes out(blocks.size());
  ULONG written = 0;
  const auto length = static_cast<ULONG>(blocks.size());
  const bool encrypt = direction == CipherDirection::kEncrypt;
  // A null padding info and flags of 0 mean no padding, so the output is as long as the input.
  const NTSTATUS status =
      encrypt ? BCryptEncrypt(symmetric_key.get(), in.data(), length, nullptr, chain.data(),
                              static_cast<ULONG>(chain.size()), out.data(), length, &written, 0)
              : BCryptDecrypt(symmetric_key.get(), in.data(), length, nullptr, chain.data(),
                              static_cast<ULONG>(chain.size()), out.data(), length, &written, 0);
  Require(status, encrypt ? "encrypt" : "decrypt");
  // written holds the number of bytes CNG actually produced.
  out.resize(written);
  return out;
}

Md5Digest Md5(ByteView data) {
  // Update splits data too long for a ULONG into pieces, and Finish writes the 16-byte digest.
  AlgorithmProvider md5(BCRYPT_MD5_ALGORITHM);
  HashObject hash(md5.get());
  hash.Update(data);
  Md5Digest digest{};
  hash.Finish(digest.data(), digest.size());
  return digest;
}

void FillRandom(std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    // BCryptGenRandom takes a ULONG count, so larger sizes go in pieces of 1<<30 bytes.
    const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
    // A null algorithm handle with this flag uses the system's preferred generator.
    Require(BCryptGenRandom(nullptr, data, piece, BCRYPT_USE_SYSTEM_PREFERRED_RNG), "random bytes");
    data += piece;
    size -= piece;
  }
}

}  // namespace velumbra::platform
