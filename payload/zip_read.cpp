/*
 * Reads a whole entry: ReadZipEntry reads the directory from the start, looks up the name,
 * converts the password to the ANSI code page and calls ReadWholeZipEntry, which drains a
 * ZipEntryReader into a growing buffer. ReadZipEntryToStream writes that result to a stream.
 */
#include "payload/zip_read.h"

#include <algorithm>

#include "payload/zip_entry_reader.h"
#include "platform/ansi_codepage.h"

namespace velumbra {
namespace {

constexpr std::size_t kReadChunk = std::size_t{256} * 1024;
// Reserved up front at most; bigger entries grow as their data comes.
constexpr std::uint64_t kMaxInitialReserve = 16u << 20;

}  // namespace

Bytes ReadWholeZipEntry(platform::Stream& archive, const ZipEntryInfo& entry,
                        std::string_view ansi_password) {
  ZipEntryReader reader(archive, entry, ansi_password);
  Bytes bytes;
  bytes.reserve(static_cast<std::size_t>(std::min(entry.uncompressed_size, kMaxInitialReserve)));
  while (!reader.AtEnd()) {
    const std::size_t used = bytes.size();
    // Each step offers the declared bytes still missing, at most 256 KiB and at least 1, so the
    // reader always has room to reach and report its end.
    const auto room = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(entry.uncompressed_size - used, 1, kReadChunk));
    bytes.resize(used + room);
    const std::size_t got = reader.Read(std::span(bytes).subspan(used, room));
    // Shrinks back to what was delivered, so the unused tail of the resize never stays in the
    // result.
    bytes.resize(used + got);
  }
  return bytes;
}

Bytes ReadZipEntry(platform::Stream& archive, std::string_view entry_name,
                   std::string_view password) {
  archive.Seek(0);
  const ZipDirectory directory = ZipDirectory::Read(archive);
  const ZipEntryInfo& entry = directory.Get(entry_name);
  return ReadWholeZipEntry(archive, entry, platform::Utf8ToAnsi(password));
}

void ReadZipEntryToStream(platform::Stream& archive, std::string_view entry_name,
                          std::string_view password, platform::Stream& destination) {
  const Bytes bytes = ReadZipEntry(archive, entry_name, password);
  if (bytes.empty()) return;
  destination.Seek(0);
  destination.Write(bytes.data(), bytes.size());
}

}  // namespace velumbra
