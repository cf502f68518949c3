#include "server/byte_range.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <string_view>

namespace velumbra {
namespace {

constexpr std::string_view kUnit = "bytes=";

using Kind = ByteRangeDecision::Kind;

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool IsDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Decimal digits of any length; values beyond 64 bits stay at the largest one, which lies
// beyond every entry just as the written value does.
std::uint64_t SaturatedNumber(std::string_view digits) {
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error == std::errc::result_out_of_range) return std::numeric_limits<std::uint64_t>::max();
  return value;
}

// One "first-last", "first-" or "-count", blanks around the positions allowed.
struct RangeBounds {
  std::optional<std::uint64_t> first;
  std::optional<std::uint64_t> last;  // the count in the suffix form
};

std::optional<RangeBounds> ParseRangeBounds(std::string_view text) {
  const std::size_t dash = text.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view left = TrimBlanks(text.substr(0, dash));
  const std::string_view right = TrimBlanks(text.substr(dash + 1));
  if (!IsDigits(left) || !IsDigits(right) || (left.empty() && right.empty())) return std::nullopt;
  RangeBounds bounds;
  if (!left.empty()) bounds.first = SaturatedNumber(left);
  if (!right.empty()) bounds.last = SaturatedNumber(right);
  return bounds;
}

ByteRangeDecision Unsatisfiable() { return {Kind::kUnsatisfiable}; }

ByteRangeDecision Partial(std::uint64_t first, std::uint64_t last) {
  return {Kind::kPartial, first, last};
}

}  // namespace

ByteRangeDecision ParseByteRange(std::string_view header, std::uint64_t size) {
  if (!header.starts_with(kUnit)) return {Kind::kWhole};
  const std::string_view set = header.substr(kUnit.size());
  if (set.find(',') != std::string_view::npos) {
    // Several ranges are well-formed but not served: the whole entry answers them, which
    // HTTP allows. A list with a malformed member is refused like any malformed range.
    std::size_t from = 0;
    for (;;) {
      const std::size_t comma = set.find(',', from);
      const std::string_view member = TrimBlanks(set.substr(from, comma - from));
      if (!member.empty() && !ParseRangeBounds(member)) return Unsatisfiable();
      if (comma == std::string_view::npos) break;
      from = comma + 1;
    }
    return {Kind::kWhole};
  }
  const std::optional<RangeBounds> bounds = ParseRangeBounds(set);
  if (!bounds || size == 0) return Unsatisfiable();
  if (!bounds->first) {
    // Suffix form: the last `count` bytes.
    const std::uint64_t count = *bounds->last;
    if (count == 0) return Unsatisfiable();
    return Partial(size - std::min(count, size), size - 1);
  }
  const std::uint64_t first = *bounds->first;
  const std::uint64_t last = std::min(bounds->last.value_or(size - 1), size - 1);
  if (first >= size || last < first) return Unsatisfiable();
  return Partial(first, last);
}

std::string ContentRangeValue(const ByteRangeDecision& range, std::uint64_t size) {
  if (range.kind != Kind::kPartial) return "bytes */" + std::to_string(size);
  return "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" +
         std::to_string(size);
}

}  // namespace velumbra
