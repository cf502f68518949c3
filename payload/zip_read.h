// Reading one content archive entry whole, by name: what each request of the local server
// does.
#pragma once

#include <string_view>

#include "payload/zip_directory.h"
#include "platform/bytes.h"
#include "platform/stream.h"

namespace velumbra {

// Reads the archive's central directory from position 0, finds the first entry whose name
// matches `entry_name` (ASCII letters without regard to case), and returns its decrypted,
// inflated bytes after checking the CRC-32. `password` is UTF-8 text; its ANSI bytes key
// the cipher. The stream stays open. Throws ZipError.
Bytes ReadZipEntry(platform::Stream& archive, std::string_view entry_name,
                   std::string_view password);

// ReadZipEntry, then the bytes go to `destination` from position 0 when there is at least
// one; an empty entry leaves the destination untouched. The destination is not truncated.
void ReadZipEntryToStream(platform::Stream& archive, std::string_view entry_name,
                          std::string_view password, platform::Stream& destination);

// Reads one entry of a directory read before. The result grows with the data as it comes,
// so a lying declared size costs no memory up front.
Bytes ReadWholeZipEntry(platform::Stream& archive, const ZipEntryInfo& entry,
                        std::string_view ansi_password);

}  // namespace velumbra
