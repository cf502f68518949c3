// Pulls one entry's plain bytes out of an archive, a caller-sized chunk at a time:
// decrypts when the entry is flagged, inflates deflated entries, and checks the CRC-32 as
// soon as the last byte has come out. Memory stays bounded whatever the entry's size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "payload/pkware_zip_cryptor.h"
#include "payload/zip_directory.h"
#include "platform/stream.h"

namespace velumbra {

// Where reading a stored entry stands, enough to go on from there with a new reader
// (and another handle on the same file) without decrypting everything before it again.
struct ZipReadPoint {
  std::uint64_t plain_offset = 0;  // plain bytes delivered so far
  std::uint32_t crc32 = 0;         // CRC-32 of those bytes
  TPKWAREZipCryptor cryptor;       // cipher state after them (encrypted entries)
};

class ZipEntryReader {
 public:
  // Checks the local header and, for an encrypted entry, the password's check byte.
  // `ansi_password` holds the password's ANSI bytes. Throws ZipError. The entry is
  // copied; the stream must outlive the reader, which seeks it before every read.
  ZipEntryReader(platform::Stream& archive, const ZipEntryInfo& entry,
                 std::string_view ansi_password);
  // Goes on with a stored entry from a point that an earlier reader returned.
  ZipEntryReader(platform::Stream& archive, const ZipEntryInfo& entry, const ZipReadPoint& point);
  ~ZipEntryReader();
  ZipEntryReader(const ZipEntryReader&) = delete;
  ZipEntryReader& operator=(const ZipEntryReader&) = delete;

  // Fills up to buffer.size() plain bytes and returns how many; with a non-empty buffer,
  // 0 only at the end.
  // The call that reaches the end verifies size and CRC-32 and throws ZipError on mismatch.
  std::size_t Read(std::span<std::uint8_t> buffer);

  bool AtEnd() const { return finished_; }
  std::uint64_t size() const { return entry_.uncompressed_size; }
  std::uint64_t plain_offset() const { return produced_; }

  // The current position as a point to resume from; stored entries only (the state of
  // an inflater can't be saved this cheaply). Throws std::logic_error otherwise.
  ZipReadPoint SavePoint() const;

 private:
  class Inflater;

  std::uint64_t OpenLocalHeader();
  void CheckSizes() const;
  void ReadEncryptionHeader(std::string_view ansi_password, std::uint32_t local_crc);
  void ReadRaw(std::span<std::uint8_t> buffer);
  std::size_t ReadStored(std::span<std::uint8_t> buffer);
  std::size_t ReadDeflated(std::span<std::uint8_t> buffer);
  void Deliver(std::span<const std::uint8_t> plain);
  void Finish();

  platform::Stream& archive_;
  ZipEntryInfo entry_;
  bool encrypted_ = false;
  TPKWAREZipCryptor cryptor_;
  std::uint64_t raw_position_ = 0;   // next archive byte of the entry's data
  std::uint64_t raw_remaining_ = 0;  // data bytes not yet read from the archive
  std::uint64_t produced_ = 0;
  std::uint32_t crc_ = 0;
  bool finished_ = false;
  std::unique_ptr<Inflater> inflater_;
};

}  // namespace velumbra
