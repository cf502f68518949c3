// The central directory of a zip archive, read once into a list of entries. It holds no
// reference to the stream, so a server may keep it per archive file and read entries
// through any handle on the same file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/stream.h"

namespace velumbra {

struct ZipEntryInfo {
  std::string name;  // UTF-8, decoded as the entry's flags say
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t crc32 = 0;
  std::uint64_t compressed_size = 0;  // with the encryption header
  std::uint64_t uncompressed_size = 0;
  std::uint64_t local_header_offset = 0;

  bool IsEncrypted() const;
};

// Entry names compare equal when they differ at most in the case of the letters A to Z.
bool ZipNamesMatch(std::string_view a, std::string_view b);

// Where the central directory starts, as the end records say: from there to the end lie the
// names, sizes, CRC-32s and places of every entry. Throws ZipError (kNotAnArchive).
std::uint64_t ZipDirectoryStart(platform::Stream& archive);

class ZipDirectory {
 public:
  // Reads the end record (zip64 aware) and the whole central directory from `archive`.
  // Throws ZipError (kNotAnArchive) when there is no readable directory.
  static ZipDirectory Read(platform::Stream& archive);

  const std::vector<ZipEntryInfo>& entries() const { return entries_; }

  // The first entry, in directory order, whose name matches; nullptr when none does.
  const ZipEntryInfo* Find(std::string_view name) const;
  // Like Find, but raises ZipError (kEntryNotFound) when nothing matches.
  const ZipEntryInfo& Get(std::string_view name) const;

 private:
  explicit ZipDirectory(std::vector<ZipEntryInfo> entries) : entries_(std::move(entries)) {}

  std::vector<ZipEntryInfo> entries_;
};

}  // namespace velumbra
