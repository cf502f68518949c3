// Versions as the online update compares them: up to four decimal parts of 0 to 65535 (the
// parts of a file version), missing parts counting as 0.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velumbra {

using UpdateVersion = std::array<std::uint16_t, 4>;

// "1.2" -> {1, 2, 0, 0}. Nullopt for empty text, more than four parts, an empty part,
// anything but digits and dots, or a part above 65535.
std::optional<UpdateVersion> ParseUpdateVersion(std::string_view text);

// True when `announced` is strictly newer than `running`.
bool IsNewerVersion(const UpdateVersion& announced, const UpdateVersion& running);

}  // namespace velumbra
