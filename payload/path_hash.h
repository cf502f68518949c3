// Names per-installation folders after a path: Bob Jenkins' lookup3 hashlittle, initial
// value 0, over the UTF-16LE bytes of the text, as 8 upper-case hexadecimal digits.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace velumbra {

std::uint32_t HashLittle(ByteView key, std::uint32_t initial_value);

// UTF-8 text to UTF-16LE bytes; invalid sequences become U+FFFD.
Bytes Utf8ToUtf16LeBytes(std::string_view utf8);

std::string PathHash(std::string_view utf8_text);

}  // namespace velumbra
