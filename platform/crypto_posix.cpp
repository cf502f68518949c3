/*
 * Supplies the libcrypto side of the crypto interface: raw AES-256-CBC over whole blocks, MD5 and
 * random bytes. A unique_ptr with a custom deleter frees the cipher context on every path,
 * including throws. Require turns any result other than 1 into an exception.
 */
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "platform/aes_cbc_blocks.h"
#include "platform/crypto.h"

namespace velumbra::platform {
namespace {

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

void Require(int result, const char* what) {
  if (result != 1) throw std::runtime_error(std::string("libcrypto: ") + what + " failed");
}

}  // namespace

Bytes RunAes256CbcBlocks(const AesKey256& key, const AesIv& iv, ByteView blocks,
                         CipherDirection direction) {
  CipherContext context(EVP_CIPHER_CTX_new());
  if (!context) throw std::runtime_error("libcrypto: out of memory");
  // The last argument picks the direction: 1 encrypts and 0 decrypts.
  Require(EVP_CipherInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data(),
                            direction == CipherDirection::kEncrypt ? 1 : 0),
          "cipher init");
  // With padding off, the output is exactly as long as the input, which is why the caller requires
  // whole blocks.
  Require(EVP_CIPHER_CTX_set_padding(context.get(), 0), "set padding");
  // One spare block of room lets Update and Final write without overflowing; the vector is shrunk
  // to the real length afterwards.
  Bytes out(blocks.size() + 16);
  int written = 0;
  Require(EVP_CipherUpdate(context.get(), out.data(), &written, blocks.data(),
                           static_cast<int>(blocks.size())),
          "cipher update");
  int tail = 0;
  // With padding off and only whole blocks, Final writes nothing more and tail is 0.
  Require(EVP_CipherFinal_ex(context.get(), out.data() + written, &tail), "cipher final");
  out.resize(static_cast<std::size_t>(written) + static_cast<std::size_t>(tail));
  return out;
}

Md5Digest Md5(ByteView data) {
  Md5Digest digest{};
  unsigned int length = 0;
  // The null engine argument selects the default implementation.
  Require(EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_md5(), nullptr), "MD5");
  if (length != digest.size()) throw std::runtime_error("libcrypto: unexpected MD5 length");
  return digest;
}

void FillRandom(std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    // RAND_bytes takes an int count, so sizes above INT_MAX go in several pieces.
    const int piece = static_cast<int>(std::min<std::size_t>(size, INT_MAX));
    if (RAND_bytes(data, piece) != 1) throw std::runtime_error("RAND_bytes failed");
    data += piece;
    size -= static_cast<std::size_t>(piece);
  }
}

}  // namespace velumbra::platform
