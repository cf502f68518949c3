#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/signature.h"

namespace velumbra::platform {
namespace {

template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* object) const { Free(object); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using KeyContext = std::unique_ptr<EVP_PKEY_CTX, Deleter<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using BigNumber = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;
using Signature = std::unique_ptr<ECDSA_SIG, Deleter<ECDSA_SIG, ECDSA_SIG_free>>;
using ParamBuilder = std::unique_ptr<OSSL_PARAM_BLD, Deleter<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, Deleter<OSSL_PARAM, OSSL_PARAM_free>>;

void Require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("libcrypto: ") + what + " failed");
}

// An EC key of the named curve from its raw parts; null when libcrypto refuses them (a
// point off the curve, a scalar out of range).
Key KeyFromParts(const EcP256PublicKey& public_key, const EcP256PrivateKey* private_key) {
  ParamBuilder builder(OSSL_PARAM_BLD_new());
  if (!builder) return nullptr;
  BigNumber scalar;
  if (private_key != nullptr) {
    scalar.reset(BN_bin2bn(private_key->data(), static_cast<int>(private_key->size()), nullptr));
    if (!scalar) return nullptr;
  }
  if (OSSL_PARAM_BLD_push_utf8_string(builder.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) !=
          1 ||
      OSSL_PARAM_BLD_push_octet_string(builder.get(), OSSL_PKEY_PARAM_PUB_KEY, public_key.data(),
                                       public_key.size()) != 1 ||
      (scalar &&
       OSSL_PARAM_BLD_push_BN(builder.get(), OSSL_PKEY_PARAM_PRIV_KEY, scalar.get()) != 1)) {
    return nullptr;
  }
  Params params(OSSL_PARAM_BLD_to_param(builder.get()));
  KeyContext context(EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr));
  if (!params || !context || EVP_PKEY_fromdata_init(context.get()) != 1) return nullptr;
  EVP_PKEY* raw = nullptr;
  const int selection = private_key != nullptr ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY;
  if (EVP_PKEY_fromdata(context.get(), &raw, selection, params.get()) != 1) return nullptr;
  Key key(raw);
  // fromdata takes the point's bytes as given; the check puts it on the curve.
  KeyContext check(EVP_PKEY_CTX_new_from_pkey(nullptr, key.get(), nullptr));
  if (!check || EVP_PKEY_public_check(check.get()) != 1) return nullptr;
  return key;
}

}  // namespace

struct Sha256Hasher::State {
  DigestContext context{EVP_MD_CTX_new()};
};

Sha256Hasher::Sha256Hasher() : state_(std::make_unique<State>()) {
  Require(state_->context != nullptr, "digest context");
  Require(EVP_DigestInit_ex(state_->context.get(), EVP_sha256(), nullptr) == 1, "SHA-256 init");
}

Sha256Hasher::~Sha256Hasher() = default;

void Sha256Hasher::Update(ByteView data) {
  Require(EVP_DigestUpdate(state_->context.get(), data.data(), data.size()) == 1, "SHA-256");
}

Sha256Digest Sha256Hasher::Finish() {
  Sha256Digest digest{};
  unsigned int length = 0;
  Require(EVP_DigestFinal_ex(state_->context.get(), digest.data(), &length) == 1 &&
              length == digest.size(),
          "SHA-256 final");
  return digest;
}

EcP256KeyPair GenerateEcP256KeyPair() {
  Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
  Require(key != nullptr, "P-256 key generation");
  EcP256KeyPair pair;
  std::size_t length = 0;
  Require(
      EVP_PKEY_get_octet_string_param(key.get(), OSSL_PKEY_PARAM_PUB_KEY, pair.public_key.data(),
                                      pair.public_key.size(), &length) == 1 &&
          length == pair.public_key.size() && pair.public_key[0] == 0x04,
      "public key export");
  BIGNUM* scalar = nullptr;
  Require(EVP_PKEY_get_bn_param(key.get(), OSSL_PKEY_PARAM_PRIV_KEY, &scalar) == 1,
          "private key export");
  const BigNumber owned(scalar);
  Require(
      BN_bn2binpad(scalar, pair.private_key.data(), static_cast<int>(pair.private_key.size())) ==
          static_cast<int>(pair.private_key.size()),
      "private key export");
  return pair;
}

EcdsaP256Signature SignEcdsaP256Sha256(const EcP256KeyPair& pair, ByteView message) {
  const Key key = KeyFromParts(pair.public_key, &pair.private_key);
  Require(key != nullptr, "P-256 key pair import");
  DigestContext context(EVP_MD_CTX_new());
  Require(
      context && EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) == 1,
      "sign init");
  std::size_t length = 0;
  Require(EVP_DigestSign(context.get(), nullptr, &length, message.data(), message.size()) == 1,
          "sign");
  Bytes der(length);
  Require(EVP_DigestSign(context.get(), der.data(), &length, message.data(), message.size()) == 1,
          "sign");
  const unsigned char* cursor = der.data();
  const Signature parsed(d2i_ECDSA_SIG(nullptr, &cursor, static_cast<long>(length)));
  Require(parsed != nullptr, "signature decode");
  EcdsaP256Signature signature{};
  Require(BN_bn2binpad(ECDSA_SIG_get0_r(parsed.get()), signature.data(), 32) == 32 &&
              BN_bn2binpad(ECDSA_SIG_get0_s(parsed.get()), signature.data() + 32, 32) == 32,
          "signature encode");
  return signature;
}

bool VerifyEcdsaP256Sha256(const EcP256PublicKey& public_key, ByteView message,
                           const EcdsaP256Signature& signature) {
  const Key key = KeyFromParts(public_key, nullptr);
  if (!key) return false;
  Signature parsed(ECDSA_SIG_new());
  BigNumber r(BN_bin2bn(signature.data(), 32, nullptr));
  BigNumber s(BN_bin2bn(signature.data() + 32, 32, nullptr));
  if (!parsed || !r || !s || ECDSA_SIG_set0(parsed.get(), r.get(), s.get()) != 1) return false;
  // The signature owns both numbers now.
  static_cast<void>(r.release());
  static_cast<void>(s.release());
  unsigned char* der = nullptr;
  const int der_length = i2d_ECDSA_SIG(parsed.get(), &der);
  if (der_length <= 0) return false;
  const std::unique_ptr<unsigned char, void (*)(unsigned char*)> der_owner(
      der, [](unsigned char* bytes) { OPENSSL_free(bytes); });
  DigestContext context(EVP_MD_CTX_new());
  if (!context ||
      EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha256(), nullptr, key.get()) != 1) {
    return false;
  }
  return EVP_DigestVerify(context.get(), der, static_cast<std::size_t>(der_length), message.data(),
                          message.size()) == 1;
}

}  // namespace velumbra::platform
