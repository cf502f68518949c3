#include "update/update_signing.h"

#include <stdexcept>

namespace velumbra {

std::string SignUpdateControlFile(const UpdateControlFields& fields,
                                  const platform::EcP256KeyPair& key) {
  const std::string body = FormatUpdateControlBody(fields);
  const ByteView signed_part(reinterpret_cast<const std::uint8_t*>(body.data()), body.size());
  const platform::EcdsaP256Signature signature = platform::SignEcdsaP256Sha256(key, signed_part);
  // Checked here, so a private key whose public part is not its own cannot produce a control
  // file that no package accepts.
  if (!platform::VerifyEcdsaP256Sha256(key.public_key, signed_part, signature)) {
    throw std::invalid_argument("the private key does not match its public part");
  }
  return AppendUpdateSignature(body, signature);
}

}  // namespace velumbra
