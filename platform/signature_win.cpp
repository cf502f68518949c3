#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/cng_win.h"
#include "platform/signature.h"

namespace velumbra::platform {
namespace {

using cng::AlgorithmProvider;
using cng::HashObject;
using cng::Require;

class KeyHandle {
 public:
  KeyHandle() = default;
  ~KeyHandle() {
    if (handle_ != nullptr) BCryptDestroyKey(handle_);
  }
  KeyHandle(const KeyHandle&) = delete;
  KeyHandle& operator=(const KeyHandle&) = delete;
  BCRYPT_KEY_HANDLE* out() { return &handle_; }
  BCRYPT_KEY_HANDLE get() const { return handle_; }

 private:
  BCRYPT_KEY_HANDLE handle_ = nullptr;
};

constexpr ULONG kCoordinateSize = 32;

// BCRYPT_ECCKEY_BLOB followed by X, Y and, for a private blob, d.
Bytes KeyBlob(ULONG magic, const EcP256PublicKey& public_key, const EcP256PrivateKey* private_key) {
  BCRYPT_ECCKEY_BLOB header{magic, kCoordinateSize};
  Bytes blob(sizeof(header) + 2 * kCoordinateSize + (private_key ? kCoordinateSize : 0));
  std::memcpy(blob.data(), &header, sizeof(header));
  std::copy(public_key.begin() + 1, public_key.end(), blob.begin() + sizeof(header));
  if (private_key != nullptr) {
    std::copy(private_key->begin(), private_key->end(),
              blob.begin() + sizeof(header) + 2 * kCoordinateSize);
  }
  return blob;
}

}  // namespace

struct Sha256Hasher::State {
  AlgorithmProvider algorithm{BCRYPT_SHA256_ALGORITHM};
  HashObject hash{algorithm.get()};
};

Sha256Hasher::Sha256Hasher() : state_(std::make_unique<State>()) {}

Sha256Hasher::~Sha256Hasher() = default;

void Sha256Hasher::Update(ByteView data) { state_->hash.Update(data); }

Sha256Digest Sha256Hasher::Finish() {
  Sha256Digest digest{};
  state_->hash.Finish(digest.data(), digest.size());
  return digest;
}

EcP256KeyPair GenerateEcP256KeyPair() {
  AlgorithmProvider ecdsa(BCRYPT_ECDSA_P256_ALGORITHM);
  KeyHandle key;
  Require(BCryptGenerateKeyPair(ecdsa.get(), key.out(), 256, 0), "generate key pair");
  Require(BCryptFinalizeKeyPair(key.get(), 0), "finalize key pair");
  Bytes blob(sizeof(BCRYPT_ECCKEY_BLOB) + 3 * kCoordinateSize);
  ULONG written = 0;
  Require(BCryptExportKey(key.get(), nullptr, BCRYPT_ECCPRIVATE_BLOB, blob.data(),
                          static_cast<ULONG>(blob.size()), &written, 0),
          "export key pair");
  if (written != blob.size()) throw std::runtime_error("CNG: unexpected key blob size");
  EcP256KeyPair pair;
  pair.public_key[0] = 0x04;
  const auto coordinates = blob.begin() + sizeof(BCRYPT_ECCKEY_BLOB);
  std::copy(coordinates, coordinates + 2 * kCoordinateSize, pair.public_key.begin() + 1);
  std::copy(coordinates + 2 * kCoordinateSize, blob.end(), pair.private_key.begin());
  return pair;
}

EcdsaP256Signature SignEcdsaP256Sha256(const EcP256KeyPair& pair, ByteView message) {
  if (pair.public_key[0] != 0x04) throw std::runtime_error("CNG: not an uncompressed P-256 key");
  AlgorithmProvider ecdsa(BCRYPT_ECDSA_P256_ALGORITHM);
  Bytes blob = KeyBlob(BCRYPT_ECDSA_PRIVATE_P256_MAGIC, pair.public_key, &pair.private_key);
  KeyHandle key;
  Require(BCryptImportKeyPair(ecdsa.get(), nullptr, BCRYPT_ECCPRIVATE_BLOB, key.out(), blob.data(),
                              static_cast<ULONG>(blob.size()), 0),
          "import key pair");
  Sha256Digest digest = Sha256(message);
  EcdsaP256Signature signature{};
  ULONG written = 0;
  Require(BCryptSignHash(key.get(), nullptr, digest.data(), static_cast<ULONG>(digest.size()),
                         signature.data(), static_cast<ULONG>(signature.size()), &written, 0),
          "sign");
  if (written != signature.size()) throw std::runtime_error("CNG: unexpected signature size");
  return signature;
}

bool VerifyEcdsaP256Sha256(const EcP256PublicKey& public_key, ByteView message,
                           const EcdsaP256Signature& signature) {
  if (public_key[0] != 0x04) return false;
  try {
    AlgorithmProvider ecdsa(BCRYPT_ECDSA_P256_ALGORITHM);
    Bytes blob = KeyBlob(BCRYPT_ECDSA_PUBLIC_P256_MAGIC, public_key, nullptr);
    KeyHandle key;
    if (!BCRYPT_SUCCESS(BCryptImportKeyPair(ecdsa.get(), nullptr, BCRYPT_ECCPUBLIC_BLOB, key.out(),
                                            blob.data(), static_cast<ULONG>(blob.size()), 0))) {
      return false;
    }
    Sha256Digest digest = Sha256(message);
    EcdsaP256Signature copy = signature;
    return BCRYPT_SUCCESS(BCryptVerifySignature(key.get(), nullptr, digest.data(),
                                                static_cast<ULONG>(digest.size()), copy.data(),
                                                static_cast<ULONG>(copy.size()), 0));
  } catch (const std::runtime_error&) {
    return false;
  }
}

}  // namespace velumbra::platform
