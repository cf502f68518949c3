/*
 * Looks up each nibble in a digit table chosen by case.
 */
#include "platform/hex_text.h"

namespace velumbra::platform {

std::string HexText(ByteView bytes, HexCase letters) {
  const char* digits = letters == HexCase::kUpper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (const std::uint8_t byte : bytes) {
    // For example, 0x3A gives '3' then 'a' (or 'A').
    hex += digits[byte >> 4];
    hex += digits[byte & 0x0F];
  }
  return hex;
}

}  // namespace velumbra::platform
