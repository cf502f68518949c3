// The note the shell keeps beside the content archive once the archive is in place: whose
// payload it is (the executable and its footer) and which file it was then. A later start that
// finds both unchanged, and the archive's central directory equal to the payload's, uses the
// archive as it is instead of copying the payload again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "payload/payload_footer.h"
#include "platform/bytes.h"
#include "platform/file_stream.h"

namespace velumbra {

struct ArchiveStamp {
  platform::FileIdentity executable;
  platform::FileIdentity archive;  // as it was once in place under its name
  FooterBytes footer{};

  bool operator==(const ArchiveStamp&) const = default;
};

// The stamp's file: the archive's name + ".stamp", one folder up, so the archive's own folder
// ("temp" in the data folder) holds the archive alone.
std::string ArchiveStampPathFor(const std::string& archive_path);

std::string FormatArchiveStamp(const ArchiveStamp& stamp);
// Nothing for a text that is not a whole stamp of this format (a torn or foreign file).
std::optional<ArchiveStamp> ParseArchiveStamp(std::string_view text);

// What a start sees before it serves anything: the executable and the archive as opened now
// with this payload's footer, and the bytes from the central directory to the end of both the
// payload and the archive (names, sizes, CRC-32s and places of every entry).
struct ArchiveObservation {
  ArchiveStamp now;
  std::int64_t payload_size = 0;
  Bytes payload_directory;
  Bytes archive_directory;
};

// Whether the archive on disk is this payload, as an earlier start wrote and stamped it, and
// untouched since: the stamp names this executable, this footer and the very file now under the
// archive's name unchanged (a write in place moves its change time, which no program sets back
// on Linux), the sizes agree and the central directories are equal byte for byte.
bool IsSameArchive(const std::optional<ArchiveStamp>& written, const ArchiveObservation& seen);

}  // namespace velumbra
