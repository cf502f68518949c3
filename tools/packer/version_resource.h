// A version resource in the Windows layout (VS_VERSIONINFO with its VS_FIXEDFILEINFO), so the
// Linux shell answers version queries from the same bytes a Windows file would carry.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/bytes.h"

namespace velumbra::packer {

using FileVersion = std::array<std::uint16_t, 4>;

// "1.2.0.15" -> {1, 2, 0, 15}; throws PackError for anything else.
FileVersion ParseFileVersion(std::string_view text);

Bytes BuildVersionInfo(const FileVersion& version);

}  // namespace velumbra::packer
