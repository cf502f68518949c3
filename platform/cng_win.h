// Small owners and checks around CNG (bcrypt) shared by the Windows crypto services.
#pragma once

#include <windows.h>
// bcrypt.h needs the base types from windows.h.
#include <bcrypt.h>

#include "platform/bytes.h"

namespace velumbra::platform::cng {

// Throws std::runtime_error naming the failed step and its status.
void Require(NTSTATUS status, const char* what);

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

class HashObject {
 public:
  explicit HashObject(BCRYPT_ALG_HANDLE algorithm) {
    Require(BCryptCreateHash(algorithm, &handle_, nullptr, 0, nullptr, 0, 0), "create hash");
  }
  ~HashObject() { BCryptDestroyHash(handle_); }
  HashObject(const HashObject&) = delete;
  HashObject& operator=(const HashObject&) = delete;
  BCRYPT_HASH_HANDLE get() const { return handle_; }

  // Any length: BCryptHashData takes a ULONG length, so large inputs go in pieces.
  void Update(ByteView data);
  // Writes the digest, whose size the algorithm fixes.
  void Finish(std::uint8_t* digest, std::size_t size);

 private:
  BCRYPT_HASH_HANDLE handle_ = nullptr;
};

}  // namespace velumbra::platform::cng
