// Base64 with the RFC 4648 alphabet and '=' padding.
#pragma once

#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace velumbra {

// One line, with '=' padding.
std::string EncodeBase64(ByteView bytes);

// Lenient decoding: characters outside the alphabet (line breaks, blanks, '=') are
// skipped, so broken lines and lost padding are accepted. Trailing bits that do not
// make a whole byte are dropped.
Bytes DecodeBase64(std::string_view text);

}  // namespace velumbra
