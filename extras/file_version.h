// The file version of an executable, as the About box and the online update read it.
#pragma once

#include <cstdint>
#include <string>

#include "platform/bytes.h"

namespace velumbra {

// The file version "a.b.c.d" of an executable, or empty text when it has no version resource.
// Windows: the version information through the system's API; paths longer than 257 UTF-16
// units give empty text, as the name travels in a fixed buffer of 258 units. Linux: the
// version entry ("VS_VERSION_INFO", type 16) of the image's resource block.
std::string GetFileVersionString(const std::string& FileName);

// The four 16-bit parts of a file version, most significant first, joined by ".".
std::string FileVersionText(std::uint32_t VersionMS, std::uint32_t VersionLS);

// The file version held in a VS_VERSIONINFO block (the root's VS_FIXEDFILEINFO), or empty text
// when the block is short, has no fixed part or the part's signature is not 0xFEEF04BD.
std::string VersionTextFromVersionInfo(ByteView VersionInfo);

}  // namespace velumbra
