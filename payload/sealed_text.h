// Sealed text: AES-256-CBC ciphertext guarded by an MD5 digest, written as Base64.
// The packer seals the configuration with SealText; the shell opens it with
// OpenSealedStream. Texts here are UTF-8; the bytes that get encrypted are their form
// in the system's ANSI code page.
#pragma once

#include <string>
#include <string_view>

#include "platform/bytes.h"
#include "platform/stream.h"

namespace velumbra {

// AES-256-CBC. The key is cut or zero-padded to 32 bytes, the IV to 16 bytes. The last
// partial block is filled with zero bytes (no PKCS#7). Empty input gives empty output.
Bytes EncryptBytes(ByteView plain, ByteView key, ByteView iv);

// The inverse of EncryptBytes; the zero padding stays in the output. Throws
// std::invalid_argument when the length is not a multiple of 16.
Bytes DecryptBytes(ByteView cipher, ByteView key, ByteView iv);

// Two upper-case hexadecimal digits per byte, nothing between them.
std::string BytesToHex(ByteView bytes);

// Base64 of ciphertext and digest, in lines of 76 characters.
std::string SealText(std::string_view plain_text, std::string_view iv_text,
                     std::string_view key_text);

// Reads the whole stream as sealed text and opens it. Returns false, leaving
// `plain_text` untouched, when the text is too short or its digest does not match. A
// ciphertext whose length is not a multiple of 16 throws (see DecryptBytes).
bool OpenSealedStream(platform::Stream& stream, std::string_view iv_text, std::string_view key_text,
                      std::string& plain_text);

}  // namespace velumbra
