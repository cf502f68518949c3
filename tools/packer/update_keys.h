// The vendor's update keys in PEM files: the public key as SubjectPublicKeyInfo ("PUBLIC
// KEY"), the private key as PKCS #8 ("PRIVATE KEY"), both P-256. OpenSSL's SEC 1 form ("EC
// PRIVATE KEY", as `openssl ecparam -genkey` writes it) is read too.
#pragma once

#include <string>
#include <string_view>

#include "platform/signature.h"

namespace velumbra::packer {

std::string PublicKeyPem(const platform::EcP256PublicKey& key);
std::string PrivateKeyPem(const platform::EcP256KeyPair& key);

// Throw PackError for anything but a P-256 key in one of the forms above.
platform::EcP256PublicKey ParsePublicKeyPem(std::string_view pem);
platform::EcP256KeyPair ParsePrivateKeyPem(std::string_view pem);

}  // namespace velumbra::packer
