// Byte buffers shared by every layer.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace velumbra {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// The bytes of a text, as they are.
inline ByteView AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace velumbra
