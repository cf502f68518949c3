/*
 * Parses an INI value as a decimal 32-bit integer, allowing blanks around it and one leading '+'
 * or '-'.
 */
#include <charconv>

#include "platform/ini_file.h"

namespace velumbra::platform {

std::optional<std::int32_t> ParseIniInteger(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  // from_chars takes '-' but not '+'.
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    // Rejects "+-5", which from_chars would otherwise read as -5.
    if (text.starts_with('-')) return std::nullopt;
  }
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Also rejects an empty value, a lone sign and trailing text such as "12px".
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace velumbra::platform
