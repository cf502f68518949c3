/*
 * Parses dotted versions into four parts, filling missing parts with zero, and compares them part
 * by part.
 */
#include "update/update_version.h"

namespace velumbra {

std::optional<UpdateVersion> ParseUpdateVersion(std::string_view text) {
  UpdateVersion version{};
  std::size_t part = 0;
  std::size_t digits = 0;
  std::uint32_t value = 0;
  // Running to size inclusive treats the end like a dot, so the last part is stored too; "1..2"
  // and "1." fail on an empty part.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '.') {
      if (digits == 0 || part == version.size()) return std::nullopt;
      version[part++] = static_cast<std::uint16_t>(value);
      digits = 0;
      value = 0;
      continue;
    }
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // The digit limit refuses "000001" even though its value is 1.
    if (++digits > 5 || value > 65535) return std::nullopt;
  }
  return version;
}

bool IsNewerVersion(const UpdateVersion& announced, const UpdateVersion& running) {
  // {1, 10, 0, 0} is newer than {1, 9, 9, 9}.
  return announced > running;  // lexicographic: most significant part first
}

}  // namespace velumbra
