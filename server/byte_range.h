// What a "Range" request header asks of an entry of a known size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velumbra {

struct ByteRangeDecision {
  enum class Kind {
    kWhole,          // no usable range: 200 with every byte
    kPartial,        // 206 with bytes first..last
    kUnsatisfiable,  // 416
  };
  Kind kind = Kind::kWhole;
  std::uint64_t first = 0;  // kPartial only
  std::uint64_t last = 0;   // inclusive

  std::uint64_t length() const { return last - first + 1; }
  bool operator==(const ByteRangeDecision&) const = default;
};

// Only a value that begins with "bytes=" in that case is a range; anything else (also an
// empty value) asks for the whole entry. One range is understood: "first-last", "first-",
// and the suffix "-count" (the last `count` bytes). A last position at or beyond the size
// is the size's last byte. A value with nothing after "bytes=", a first position at or
// beyond the size, a last before the first, and any range of an empty entry are
// unsatisfiable. A position that isn't a decimal number counts as left out, so in
// "bytes=0-1,5-6" the last position is the entry's end.
ByteRangeDecision ParseByteRange(std::string_view header, std::uint64_t size);

// "bytes first-last/size" for 206 replies, "bytes */size" for 416 replies.
std::string ContentRangeValue(const ByteRangeDecision& range, std::uint64_t size);

}  // namespace velumbra
