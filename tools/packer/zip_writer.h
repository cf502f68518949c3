// Writes the content archive: every entry encrypted with the traditional PKWARE cipher,
// its CRC-32 known before its data so the local header carries it (no data descriptor),
// stored or deflated as the caller picks, zip64 records where sizes or counts need them.
// Inputs are streamed: memory stays bounded for media files of any size.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bytes.h"
#include "platform/stream.h"

namespace velumbra::packer {

enum class ZipCompression { kStore, kDeflate };

struct ZipEntryOptions {
  ZipCompression compression = ZipCompression::kDeflate;
  // The rest exist for test fixtures of archives the shell must refuse or read in the clear.
  bool encrypt = true;
  bool data_descriptor = false;  // sizes and CRC behind the data, zero in the local header
  bool ansi_name = false;        // name in the ANSI code page without the UTF-8 flag
};

// Store for formats that are compressed already, deflate for everything else.
ZipCompression CompressionForName(std::string_view entry_name);

class ZipWriter {
 public:
  // Entries go to `out` from its current position on. `ansi_password` holds the password's
  // ANSI bytes. With `force_zip64`, zip64 records are written even where not needed.
  ZipWriter(platform::Stream& out, std::string ansi_password, bool force_zip64 = false);

  // `name` is UTF-8 with "/" between folders. `data` is read from its start, twice (once
  // for the CRC-32, once to write). Throws PackError when the input changes in between.
  void AddEntry(std::string_view name, platform::Stream& data, const ZipEntryOptions& options);
  void AddEntry(std::string_view name, ByteView data, const ZipEntryOptions& options);

  // Writes the central directory and the end records. Nothing may be added afterwards.
  void Finish();

 private:
  struct CentralRecord {
    std::string raw_name;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t crc32 = 0;
    std::uint64_t compressed_size = 0;
    std::uint64_t uncompressed_size = 0;
    std::uint64_t local_header_offset = 0;
  };

  // Writes the encryption header and the (compressed) data; returns the bytes written.
  std::uint64_t WriteData(platform::Stream& data, const ZipEntryOptions& options, std::uint32_t crc,
                          std::uint64_t size);
  void WriteCentralRecord(const CentralRecord& record);
  void WriteEndRecords(std::uint64_t directory_offset, std::uint64_t directory_size);

  platform::Stream& out_;
  std::string password_;
  bool force_zip64_;
  bool finished_ = false;
  std::vector<CentralRecord> records_;
  std::mt19937 random_;
};

}  // namespace velumbra::packer
