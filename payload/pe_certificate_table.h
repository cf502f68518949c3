// The attribute certificate table of a PE file: Authenticode signing appends it at the end of
// the file, behind the payload, and names it in the security directory of the image's headers.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/stream.h"

namespace velumbra {

// Signing pads the file with up to 7 zeros so that the table starts at a multiple of this.
inline constexpr std::int64_t kCertificateTableAlignment = 8;

struct CertificateDirectory {
  std::int64_t entry_offset = 0;   // where the directory's (offset, size) pair is in the file
  std::uint32_t table_offset = 0;  // a file offset, unlike the other directories' addresses
  std::uint32_t table_size = 0;
};

// The security directory of a PE file; nullopt for other files and for headers that do not
// fit in the file or have no room for that directory.
std::optional<CertificateDirectory> ReadCertificateDirectory(platform::Stream& file);

// Whether the directory names a table that lies behind the headers and ends the file.
bool IsTrailingCertificateTable(const CertificateDirectory& directory, std::int64_t file_size);

// Where the payload region ends: before a certificate table that ends the file (the footer
// ends there or before the alignment's zeros), else at the end of the file.
std::int64_t PayloadRegionEnd(platform::Stream& file);

}  // namespace velumbra
