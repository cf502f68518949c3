#include "browser/webview2_runtime_version.h"

#include <charconv>

namespace velumbra::webview2 {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Reads one number of a version: digits only, at most 32 bits.
std::optional<std::uint32_t> ReadPart(std::string_view text, std::size_t& position) {
  const std::size_t start = position;
  while (position < text.size() && IsDigit(text[position])) ++position;
  if (position == start) return std::nullopt;
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data() + start, text.data() + position, value);
  if (error != std::errc() || end != text.data() + position) return std::nullopt;
  return value;
}

bool IsChannelName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter) return false;
  }
  return true;
}

}  // namespace

std::optional<BrowserVersion> ParseBrowserVersion(std::string_view text) {
  BrowserVersion version;
  std::size_t position = 0;
  for (std::size_t index = 0; index < version.parts.size(); ++index) {
    if (index > 0) {
      if (position >= text.size() || text[position] != '.') return std::nullopt;
      ++position;
    }
    const auto part = ReadPart(text, position);
    if (!part) return std::nullopt;
    version.parts[index] = *part;
  }
  if (position == text.size()) return version;
  if (text[position] != ' ' || !IsChannelName(text.substr(position + 1))) return std::nullopt;
  return version;
}

std::optional<int> CompareBrowserVersionTexts(std::string_view first, std::string_view second) {
  const auto a = ParseBrowserVersion(first);
  const auto b = ParseBrowserVersion(second);
  if (!a || !b) return std::nullopt;
  if (*a < *b) return -1;
  if (*b < *a) return 1;
  return 0;
}

bool MeetsMinimumRuntimeVersion(std::string_view installed_version) {
  const auto order = CompareBrowserVersionTexts(installed_version, kMinimumRuntimeVersion);
  return order && *order >= 0;
}

}  // namespace velumbra::webview2
