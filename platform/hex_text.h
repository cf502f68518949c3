// Bytes written as hexadecimal digits, two a byte, the high half first.
#pragma once

#include <string>

#include "platform/bytes.h"

namespace velumbra::platform {

enum class HexCase { kLower, kUpper };

std::string HexText(ByteView bytes, HexCase letters);

}  // namespace velumbra::platform
