// A version resource in the Windows layout (VS_VERSIONINFO with its VS_FIXEDFILEINFO), so the
// Linux shell answers version queries from the same bytes a Windows file would carry.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/bytes.h"

namespace velumbra::packer {

using FileVersion = std::array<std::uint16_t, 4>;

// "1.2.0.15" -> {1, 2, 0, 15}; throws PackError for anything else.
FileVersion ParseFileVersion(std::string_view text);

Bytes BuildVersionInfo(const FileVersion& version);

// Sets the file and product version of a VS_VERSIONINFO block in place, so its size never
// changes: the fixed part always, the StringFileInfo values "FileVersion" and "ProductVersion"
// only where the new text fits the room the old one had (the rest is filled with NULs).
// Returns the names of the string values left as they were because it does not fit; throws
// PackError when the block has no valid fixed part.
std::vector<std::string> RewriteVersionInfo(Bytes& info, const FileVersion& version);

// A string value of the StringFileInfo tables: its name ("ProductName") and its text (UTF-8).
using VersionString = std::pair<std::string, std::string>;

// The values of the block's first string table, in order. Throws PackError when the block
// is damaged.
std::vector<VersionString> ReadVersionStrings(const Bytes& info);

// The block with these values set in every string table (added where a table lacks one, and
// a table for U.S. English and Unicode made when there is none); the block grows or shrinks
// to fit. Throws PackError when the block is damaged or a text is not UTF-8.
Bytes WithVersionStrings(const Bytes& info, const std::vector<VersionString>& values);

}  // namespace velumbra::packer
