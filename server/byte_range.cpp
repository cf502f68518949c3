#include "server/byte_range.h"

#include "payload/ascii_text.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <vector>

namespace velumbra {
namespace {

constexpr std::string_view kUnit = "bytes=";

using Kind = ByteRangeDecision::Kind;

// Every piece between "-" separators, empty ones included; none for an empty text.
std::vector<std::string_view> SplitAtDashes(std::string_view text) {
  std::vector<std::string_view> pieces;
  if (text.empty()) return pieces;
  std::size_t from = 0;
  for (std::size_t at = text.find('-'); at != std::string_view::npos; at = text.find('-', from)) {
    pieces.push_back(text.substr(from, at - from));
    from = at + 1;
  }
  pieces.push_back(text.substr(from));
  return pieces;
}

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Decimal digits only, within a signed 64-bit value; anything else counts as no number.
std::optional<std::uint64_t> DecimalNumber(std::string_view piece) {
  piece = TrimBlanks(piece);
  if (piece.empty() ||
      !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc() || end != piece.data() + piece.size() ||
      value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
    return std::nullopt;
  return value;
}

ByteRangeDecision Unsatisfiable() { return {Kind::kUnsatisfiable}; }

ByteRangeDecision Partial(std::uint64_t first, std::uint64_t last) {
  return {Kind::kPartial, first, last};
}

}  // namespace

ByteRangeDecision ParseByteRange(std::string_view header, std::uint64_t size) {
  if (!header.starts_with(kUnit)) return {Kind::kWhole};
  const std::string rest = RemoveAll(header, kUnit);
  const std::vector<std::string_view> pieces = SplitAtDashes(rest);
  if (pieces.empty() || size == 0) return Unsatisfiable();

  const std::optional<std::uint64_t> second =
      pieces.size() > 1 ? DecimalNumber(pieces[1]) : std::nullopt;
  if (TrimBlanks(pieces[0]).empty() && second) {
    // Suffix form: the last `count` bytes.
    if (*second == 0) return Unsatisfiable();
    return Partial(size - std::min(*second, size), size - 1);
  }
  const std::uint64_t first = DecimalNumber(pieces[0]).value_or(0);
  const std::uint64_t last = std::min(second.value_or(size - 1), size - 1);
  if (first >= size || last < first) return Unsatisfiable();
  return Partial(first, last);
}

std::string ContentRangeValue(const ByteRangeDecision& range, std::uint64_t size) {
  if (range.kind != Kind::kPartial) return "bytes */" + std::to_string(size);
  return "bytes " + std::to_string(range.first) + "-" + std::to_string(range.last) + "/" +
         std::to_string(size);
}

}  // namespace velumbra
