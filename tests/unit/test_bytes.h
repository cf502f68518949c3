// Small helpers for writing byte vectors in tests.
#pragma once

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/bytes.h"

namespace velumbra::testing {

inline Bytes HexBytes(std::string_view hex) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::invalid_argument("not a hex digit");
  };
  Bytes bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<std::uint8_t>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
  }
  return bytes;
}

inline Bytes TextBytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The first bytes of `bytes` as a fixed-size array (a key, a digest), for test vectors.
template <typename Array>
Array ToArray(const Bytes& bytes) {
  if (bytes.size() < Array().size()) throw std::invalid_argument("too few bytes for the array");
  Array array{};
  std::copy_n(bytes.begin(), array.size(), array.begin());
  return array;
}

}  // namespace velumbra::testing
