#include "payload/archive_stamp.h"

#include <charconv>
#include <filesystem>
#include <sstream>
#include <vector>

#include "platform/hex_text.h"
#include "platform/utf8_path.h"

namespace velumbra {
namespace {

constexpr std::string_view kHeading = "VelumbraArchiveStamp 1";

std::string IdentityLine(std::string_view label, const platform::FileIdentity& identity) {
  std::ostringstream line;
  line << label << ' ' << identity.volume << ' ' << identity.file << ' ' << identity.size << ' '
       << identity.modified << ' ' << identity.changed;
  return line.str();
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at <= line.size()) {
    const std::size_t space = line.find(' ', at);
    const std::size_t end = space == std::string_view::npos ? line.size() : space;
    words.push_back(line.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc() && stop == end;
}

std::optional<platform::FileIdentity> ParseIdentity(std::string_view line, std::string_view label) {
  const auto words = Words(line);
  platform::FileIdentity identity;
  if (words.size() != 6 || words[0] != label || !ParseNumber(words[1], identity.volume) ||
      !ParseNumber(words[2], identity.file) || !ParseNumber(words[3], identity.size) ||
      !ParseNumber(words[4], identity.modified) || !ParseNumber(words[5], identity.changed)) {
    return std::nullopt;
  }
  return identity;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<FooterBytes> ParseFooter(std::string_view line) {
  constexpr std::string_view kLabel = "footer ";
  if (line.substr(0, kLabel.size()) != kLabel) return std::nullopt;
  const std::string_view hex = line.substr(kLabel.size());
  FooterBytes footer{};
  if (hex.size() != footer.size() * 2) return std::nullopt;
  for (std::size_t i = 0; i < footer.size(); ++i) {
    const int high = HexValue(hex[2 * i]);
    const int low = HexValue(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    footer[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return footer;
}

std::string FooterLine(const FooterBytes& footer) {
  return "footer " + platform::HexText(footer, platform::HexCase::kUpper);
}

}  // namespace

std::string ArchiveStampPathFor(const std::string& archive_path) {
  const std::filesystem::path archive = platform::PathFromUtf8(archive_path);
  return platform::PathToUtf8(archive.parent_path().parent_path() /
                              (platform::PathToUtf8(archive.filename()) + ".stamp"));
}

std::string FormatArchiveStamp(const ArchiveStamp& stamp) {
  return std::string(kHeading) + "\n" + IdentityLine("executable", stamp.executable) + "\n" +
         IdentityLine("archive", stamp.archive) + "\n" + FooterLine(stamp.footer) + "\n";
}

std::optional<ArchiveStamp> ParseArchiveStamp(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;  // the last line ends too
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end + 1);
  }
  if (lines.size() != 4 || lines[0] != kHeading) return std::nullopt;
  const auto executable = ParseIdentity(lines[1], "executable");
  const auto archive = ParseIdentity(lines[2], "archive");
  const auto footer = ParseFooter(lines[3]);
  if (!executable || !archive || !footer) return std::nullopt;
  return ArchiveStamp{*executable, *archive, *footer};
}

bool IsSameArchive(const std::optional<ArchiveStamp>& written, const ArchiveObservation& seen) {
  return written && *written == seen.now && seen.now.archive.size == seen.payload_size &&
         !seen.payload_directory.empty() && seen.payload_directory == seen.archive_directory;
}

}  // namespace velumbra
