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
// empty value) asks for the whole entry. One range is served: "first-last", "first-", and the
// suffix "-count" (the last `count` bytes), positions in decimal digits with blanks around
// them allowed. A last position at or beyond the size is the size's last byte. A first
// position at or beyond the size (however many digits it has), a last before the first, any
// range of an empty entry and every malformed range ("bytes=", "bytes=+5-9", "bytes=0x10-20",
// "bytes=0-9;x") are unsatisfiable: a range that does not parse is never served as another
// one. A well-formed list of several ranges asks for the whole entry.
ByteRangeDecision ParseByteRange(std::string_view header, std::uint64_t size);

// "bytes first-last/size" for 206 replies, "bytes */size" for 416 replies.
std::string ContentRangeValue(const ByteRangeDecision& range, std::uint64_t size);

}  // namespace velumbra
