#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/cng_win.h"
#include "platform/crypto.h"

namespace velumbra::platform {
namespace {

using cng::AlgorithmProvider;
using cng::HashObject;
using cng::Require;

class SymmetricKey {
 public:
  SymmetricKey(BCRYPT_ALG_HANDLE algorithm, const AesKey256& key) {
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

void CheckBlockLength(ByteView data) {
  if (data.size() % 16 != 0) {
    throw std::invalid_argument("AES-CBC data length is not a multiple of 16 bytes");
  }
}

Bytes RunCbc(const AesKey256& key, const AesIv& iv, ByteView data, bool encrypt) {
  CheckBlockLength(data);
  if (data.empty()) return {};
  AlgorithmProvider aes(BCRYPT_AES_ALGORITHM);
  Require(BCryptSetProperty(aes.get(), BCRYPT_CHAINING_MODE,
                            reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_CBC)),
                            sizeof(BCRYPT_CHAIN_MODE_CBC), 0),
          "set chaining mode");
  SymmetricKey symmetric_key(aes.get(), key);
  // CNG updates the IV buffer in place; the caller's stays untouched.
  AesIv chain = iv;
  Bytes in(data.begin(), data.end());
  Bytes out(data.size());
  ULONG written = 0;
  const auto length = static_cast<ULONG>(data.size());
  const NTSTATUS status =
      encrypt ? BCryptEncrypt(symmetric_key.get(), in.data(), length, nullptr, chain.data(),
                              static_cast<ULONG>(chain.size()), out.data(), length, &written, 0)
              : BCryptDecrypt(symmetric_key.get(), in.data(), length, nullptr, chain.data(),
                              static_cast<ULONG>(chain.size()), out.data(), length, &written, 0);
  Require(status, encrypt ? "encrypt" : "decrypt");
  out.resize(written);
  return out;
}

}  // namespace

Bytes Aes256CbcEncrypt(const AesKey256& key, const AesIv& iv, ByteView data) {
  return RunCbc(key, iv, data, true);
}

Bytes Aes256CbcDecrypt(const AesKey256& key, const AesIv& iv, ByteView data) {
  return RunCbc(key, iv, data, false);
}

Md5Digest Md5(ByteView data) {
  AlgorithmProvider md5(BCRYPT_MD5_ALGORITHM);
  HashObject hash(md5.get());
  hash.Update(data);
  Md5Digest digest{};
  hash.Finish(digest.data(), digest.size());
  return digest;
}

void FillRandom(std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ULONG piece = static_cast<ULONG>(std::min<std::size_t>(size, 1u << 30));
    Require(BCryptGenRandom(nullptr, data, piece, BCRYPT_USE_SYSTEM_PREFERRED_RNG), "random bytes");
    data += piece;
    size -= piece;
  }
}

}  // namespace velumbra::platform
