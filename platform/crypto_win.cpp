#include <windows.h>
// bcrypt.h needs the base types from windows.h.
#include <bcrypt.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/crypto.h"

namespace velumbra::platform {
namespace {

void Require(NTSTATUS status, const char* what) {
  if (!BCRYPT_SUCCESS(status)) {
    throw std::runtime_error(std::string("CNG: ") + what + " failed, status " +
                             std::to_string(static_cast<unsigned long>(status)));
  }
}

class AlgorithmProvider {
 public:
  explicit AlgorithmProvider(LPCWSTR algorithm) {
    Require(BCryptOpenAlgorithmProvider(&handle_, algorithm, nullptr, 0), "open algorithm");
  }
  ~AlgorithmProvider() { BCryptCloseAlgorithmProvider(handle_, 0); }
  AlgorithmProvider(const AlgorithmProvider&) = delete;
  AlgorithmProvider& operator=(const AlgorithmProvider&) = delete;
  BCRYPT_ALG_HANDLE get() const { return handle_; }

 private:
  BCRYPT_ALG_HANDLE handle_ = nullptr;
};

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

class HashObject {
 public:
  explicit HashObject(BCRYPT_ALG_HANDLE algorithm) {
    Require(BCryptCreateHash(algorithm, &handle_, nullptr, 0, nullptr, 0, 0), "create hash");
  }
  ~HashObject() { BCryptDestroyHash(handle_); }
  HashObject(const HashObject&) = delete;
  HashObject& operator=(const HashObject&) = delete;
  BCRYPT_HASH_HANDLE get() const { return handle_; }

 private:
  BCRYPT_HASH_HANDLE handle_ = nullptr;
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
  // BCryptHashData takes a ULONG length: feed large inputs in pieces.
  constexpr std::size_t kPiece = 1u << 30;
  for (std::size_t offset = 0; offset < data.size(); offset += kPiece) {
    const std::size_t piece = std::min(kPiece, data.size() - offset);
    Require(BCryptHashData(hash.get(), const_cast<PUCHAR>(data.data() + offset),
                           static_cast<ULONG>(piece), 0),
            "hash data");
  }
  Md5Digest digest{};
  Require(BCryptFinishHash(hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0),
          "finish hash");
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
