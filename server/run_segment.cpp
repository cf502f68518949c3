/*
 * Draws the run segment from a byte source and keeps it in one function-local static string.
 * MakeRunSegment draws the 17 digits first and then the 0..99 tail, in that order; RunSegment
 * returns the stored value.
 */
#include "server/run_segment.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>

#include "platform/crypto.h"

namespace velumbra {
namespace {

constexpr std::uint64_t kSeventeenDigits = 100'000'000'000'000'000ULL;

std::string& ProcessRunSegment() {
  static std::string segment;
  return segment;
}

// Uniform in [0, bound): draws that fall in the uneven top of the 64-bit range are drawn again.
std::uint64_t UniformBelow(std::uint64_t bound, const RandomBytesSource& random) {
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  // Rejects the top (2^64 mod bound) values so the accepted count divides evenly. For bound 100,
  // 2^64 mod 100 is 16, so limit is max - 16.
  const std::uint64_t limit = max - (max % bound + 1) % bound;
  for (;;) {
    std::uint8_t bytes[8];
    random(bytes, sizeof bytes);
    std::uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    if (value <= limit) return value % bound;
  }
}

}  // namespace

std::string FormatRunSegment(std::uint64_t digits, int random_0_to_99) {
  char text[40];
  // Digits 42 and tail 7 give "00000000000000042" then "7", 18 characters in all; text[40] holds
  // the longest, 19 characters, plus the terminator.
  const int length = std::snprintf(text, sizeof text, "%017" PRIu64 "%d", digits % kSeventeenDigits,
                                   random_0_to_99);
  return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

const std::string& MakeRunSegment(const RandomBytesSource& random) {
  const RandomBytesSource& source = random ? random : RandomBytesSource(platform::FillRandom);
  const std::uint64_t digits = UniformBelow(kSeventeenDigits, source);
  const auto tail = static_cast<int>(UniformBelow(100, source));
  ProcessRunSegment() = FormatRunSegment(digits, tail);
  return ProcessRunSegment();
}

const std::string& RunSegment() { return ProcessRunSegment(); }

}  // namespace velumbra
