// Byte counts of files (64-bit) turned into sizes in memory without wrapping round.
#pragma once

#include <cstddef>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace velumbra {

// A file's byte count or position as a size in memory. Throws std::length_error when it is
// negative or doesn't fit, as past 4 GiB in a 32-bit process, instead of wrapping round.
template <typename Integer>
std::size_t MemorySize(Integer count) {
  static_assert(std::is_integral_v<Integer>);
  if constexpr (std::is_signed_v<Integer>) {
    if (count < 0) throw std::length_error("negative byte count");
  }
  using Unsigned = std::make_unsigned_t<Integer>;
  if (static_cast<Unsigned>(count) > std::numeric_limits<std::size_t>::max()) {
    throw std::length_error("byte count too large for memory");
  }
  return static_cast<std::size_t>(count);
}

}  // namespace velumbra
