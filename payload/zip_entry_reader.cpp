/*
 * Turns one entry's archive bytes into plain bytes on demand. Each constructor runs
 * OpenLocalHeader, which checks the sizes and the local header and leaves raw_position_ and
 * raw_remaining_ spanning the entry's data. The password constructor then checks the password byte
 * and builds an inflater for deflated entries, while the resume constructor skips bytes a stored
 * entry has already delivered. Read hands off to ReadStored or ReadDeflated; both pull bytes
 * through ReadRaw, decrypt them in place and pass the plain output to Deliver, which keeps
 * produced_ and crc_. Finish sets finished_ and compares both against the directory's values.
 */
#include "payload/zip_entry_reader.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "payload/zip_error.h"
#include "payload/zip_format.h"

namespace velumbra {
namespace {

using namespace zipfmt;

// zlib counts in 32-bit units; larger caller buffers are filled in pieces of this size.
constexpr std::size_t kMaxZlibChunk = 1u << 30;
// Raw input read per step for deflated entries; the inflater's buffer is never larger than this.
constexpr std::size_t kInputChunk = std::size_t{64} * 1024;
// Deflate can't expand beyond 1032:1; a larger declared size is a lie.
constexpr std::uint64_t kMaxDeflateRatio = 1032;

[[noreturn]] void Fail(ZipErrorKind kind, const ZipEntryInfo& entry, const std::string& why) {
  throw ZipError(kind, "zip entry " + entry.name + ": " + why);
}

// Passes at most kMaxZlibChunk bytes per crc32 call so the uInt length cast can't cut a piece
// short; an empty span returns crc unchanged.
std::uint32_t UpdateCrc(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  uLong value = crc;
  while (!bytes.empty()) {
    const std::size_t piece = std::min(bytes.size(), kMaxZlibChunk);
    value = crc32(value, bytes.data(), static_cast<uInt>(piece));
    bytes = bytes.subspan(piece);
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace

// A raw-deflate inflater with its own input buffer; lives on the heap because zlib's
// state points back at the z_stream.
class ZipEntryReader::Inflater {
 public:
  explicit Inflater(std::size_t input_size)
      : input_(std::make_unique_for_overwrite<std::uint8_t[]>(input_size)),
        input_size_(input_size) {
    // Negative window bits select raw deflate, with no zlib header or trailer around the data.
    if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  ~Inflater() { inflateEnd(&stream_); }

  z_stream& stream() { return stream_; }
  std::span<std::uint8_t> input() { return {input_.get(), input_size_}; }

 private:
  z_stream stream_{};
  std::unique_ptr<std::uint8_t[]> input_;
  std::size_t input_size_;
};

// Order matters: OpenLocalHeader sets encrypted_ and positions at the data start, so the
// encryption header is what ReadRaw takes next, and raw_remaining_ has already shrunk by it before
// the inflater's input size is chosen.
ZipEntryReader::ZipEntryReader(platform::Stream& archive, const ZipEntryInfo& entry,
                               std::string_view ansi_password)
    : archive_(archive), entry_(entry) {
  const std::uint32_t local_crc = static_cast<std::uint32_t>(OpenLocalHeader());
  if (encrypted_) ReadEncryptionHeader(ansi_password, local_crc);
  // The input buffer is sized to the data left to read, between 1 and 64 KiB: a 300-byte deflate
  // stream gets a 300-byte buffer, an empty one still gets 1 byte.
  if (entry_.method == kMethodDeflated)
    inflater_ = std::make_unique<Inflater>(
        static_cast<std::size_t>(std::clamp<std::uint64_t>(raw_remaining_, 1, kInputChunk)));
  // An empty stored entry is finished here, so its size and CRC are checked even if Read is never
  // called; a deflated entry must still reach its end marker through Read.
  if (produced_ == entry_.uncompressed_size && entry_.method == kMethodStored) Finish();
}

ZipEntryReader::ZipEntryReader(platform::Stream& archive, const ZipEntryInfo& entry,
                               const ZipReadPoint& point)
    : archive_(archive), entry_(entry) {
  // A saved point holds no inflater state, so only stored data, where raw and plain offsets match
  // byte for byte, can be entered in the middle.
  if (entry_.method != kMethodStored) throw std::logic_error("only stored entries can be resumed");
  OpenLocalHeader();
  if (point.plain_offset > entry_.uncompressed_size)
    Fail(ZipErrorKind::kCorruptData, entry_, "resume point beyond the entry's end");
  // Raw offset = encryption header + plain offset: resuming an encrypted entry at 1000 plain bytes
  // skips 12 + 1000 data bytes. CheckSizes has already made raw_remaining_ large enough for this.
  const std::uint64_t skipped = (encrypted_ ? kEncryptionHeaderSize : 0) + point.plain_offset;
  raw_position_ += skipped;
  raw_remaining_ -= skipped;
  // The saved cipher state takes the place of the password check, which is why this constructor
  // needs no password.
  cryptor_ = point.cryptor;
  produced_ = point.plain_offset;
  crc_ = point.crc32;
  // Resuming exactly at the end finishes at once, checking the carried CRC against the
  // directory's.
  if (produced_ == entry_.uncompressed_size) Finish();
}

ZipEntryReader::~ZipEntryReader() = default;

// Validates the entry against the local header and the archive's size; returns the
// local header's CRC-32 (the one the password check byte is compared with).
std::uint64_t ZipEntryReader::OpenLocalHeader() {
  if (entry_.method != kMethodStored && entry_.method != kMethodDeflated)
    Fail(ZipErrorKind::kUnsupported, entry_,
         "unsupported compression method " + std::to_string(entry_.method));
  if (entry_.flags & (kFlagStrongEncryption | kFlagMaskedHeaders))
    Fail(ZipErrorKind::kUnsupported, entry_, "unsupported encryption");
  encrypted_ = entry_.IsEncrypted();
  CheckSizes();

  // Each bound is checked before it is subtracted from, so offsets near 2^64 can't wrap a sum past
  // the test.
  const auto archive_size = static_cast<std::uint64_t>(archive_.Size());
  if (entry_.local_header_offset > archive_size ||
      archive_size - entry_.local_header_offset < kLocalHeaderSize)
    Fail(ZipErrorKind::kTruncated, entry_, "local header beyond the end of the archive");
  std::uint8_t header[kLocalHeaderSize];
  // raw_remaining_ is set only so ReadRaw's bookkeeping stays consistent; both fields are replaced
  // once the header has been read.
  raw_position_ = entry_.local_header_offset;
  raw_remaining_ = kLocalHeaderSize;
  ReadRaw(header);
  if (Get32(header) != kLocalHeaderSignature)
    Fail(ZipErrorKind::kCorruptData, entry_, "local header missing");

  // The data follows the fixed header plus the local name and extra-field lengths (offsets 26 and
  // 28). These may differ from the central directory's, so they are read here.
  const std::uint64_t data_offset =
      entry_.local_header_offset + kLocalHeaderSize + Get16(header + 26) + Get16(header + 28);
  if (data_offset > archive_size || archive_size - data_offset < entry_.compressed_size)
    Fail(ZipErrorKind::kTruncated, entry_, "data reaches beyond the end of the archive");
  raw_position_ = data_offset;
  raw_remaining_ = entry_.compressed_size;
  // Offset 14 of the local header holds its CRC-32.
  return Get32(header + 14);
}

void ZipEntryReader::CheckSizes() const {
  // Example: an encrypted stored entry with compressed_size 112 must declare uncompressed_size
  // 100. A deflated entry with 10 data bytes may declare up to 11351, because 11351 / 1032 rounds
  // down to 10.
  const std::uint64_t header = encrypted_ ? kEncryptionHeaderSize : 0;
  if (entry_.compressed_size < header)
    Fail(ZipErrorKind::kCorruptData, entry_, "shorter than its encryption header");
  const std::uint64_t data = entry_.compressed_size - header;
  if (entry_.method == kMethodStored && data != entry_.uncompressed_size)
    Fail(ZipErrorKind::kCorruptData, entry_, "stored sizes disagree");
  if (entry_.method == kMethodDeflated && entry_.uncompressed_size / kMaxDeflateRatio > data)
    Fail(ZipErrorKind::kCorruptData, entry_, "declared size exceeds what deflate can produce");
}

void ZipEntryReader::ReadEncryptionHeader(std::string_view ansi_password, std::uint32_t local_crc) {
  std::uint8_t header[kEncryptionHeaderSize];
  ReadRaw(header);
  // The cipher is keyed with the password and run over the 12-byte header first; its state after
  // that is what decrypts the data.
  cryptor_.Init(ansi_password, false);
  cryptor_.Decrypt(header);
  // Only one byte is compared, so some wrong passwords get past this check and are caught only by
  // the CRC test in Finish.
  if (header[kEncryptionHeaderSize - 1] != static_cast<std::uint8_t>(local_crc >> 24))
    Fail(ZipErrorKind::kBadPassword, entry_,
         "wrong password (or the entry was written with a data descriptor)");
}

void ZipEntryReader::ReadRaw(std::span<std::uint8_t> buffer) {
  // Seeking before every read keeps this reader correct even if the stream's position changed
  // between calls; raw_position_ is its only record of where the data stands.
  archive_.Seek(static_cast<std::int64_t>(raw_position_));
  std::size_t done = 0;
  while (done < buffer.size()) {
    const std::size_t got = archive_.Read(buffer.data() + done, buffer.size() - done);
    // A read of zero bytes before the span is full means the file is shorter than the directory
    // says.
    if (got == 0) Fail(ZipErrorKind::kTruncated, entry_, "the archive ends early");
    done += got;
  }
  raw_position_ += buffer.size();
  raw_remaining_ -= buffer.size();
}

std::size_t ZipEntryReader::Read(std::span<std::uint8_t> buffer) {
  // Once finished, further calls return 0 without touching the stream.
  if (finished_ || buffer.empty()) return 0;
  return inflater_ ? ReadDeflated(buffer) : ReadStored(buffer);
}

std::size_t ZipEntryReader::ReadStored(std::span<std::uint8_t> buffer) {
  // Straight into the caller's buffer: input consumed always equals output delivered,
  // which keeps SavePoint exact.
  const auto count =
      static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), raw_remaining_));
  // count is bounded by raw_remaining_, so the last call on a stored entry may fill less than the
  // buffer.
  const auto plain = buffer.first(count);
  ReadRaw(plain);
  if (encrypted_) cryptor_.Decrypt(plain);
  Deliver(plain);
  // Finish runs in the same call that delivers the last byte, so size and CRC errors surface
  // there.
  if (raw_remaining_ == 0) Finish();
  return count;
}

std::size_t ZipEntryReader::ReadDeflated(std::span<std::uint8_t> buffer) {
  z_stream& z = inflater_->stream();
  // avail_out is 32-bit, so a larger buffer is filled only up to 1 GiB per call.
  const std::size_t capacity = std::min(buffer.size(), kMaxZlibChunk);
  z.next_out = buffer.data();
  z.avail_out = static_cast<uInt>(capacity);
  bool ended = false;
  // Loops until inflate has produced at least one byte or the stream has ended, so a non-empty
  // buffer gets 0 only at the end.
  while (z.avail_out == capacity && !ended) {
    // New input is read only once zlib has used up the previous chunk; any unused bytes are still
    // reached through next_in.
    if (z.avail_in == 0 && raw_remaining_ > 0) {
      const auto input = inflater_->input().first(
          static_cast<std::size_t>(std::min<std::uint64_t>(kInputChunk, raw_remaining_)));
      ReadRaw(input);
      if (encrypted_) cryptor_.Decrypt(input);
      z.next_in = input.data();
      z.avail_in = static_cast<uInt>(input.size());
    }
    const uInt in_before = z.avail_in;
    const int result = inflate(&z, Z_NO_FLUSH);
    if (result == Z_STREAM_END) {
      ended = true;
    } else if (result == Z_BUF_ERROR && z.avail_in == 0 && raw_remaining_ == 0) {
      Fail(ZipErrorKind::kCorruptData, entry_, "compressed data ends early");
    } else if (result != Z_OK || (z.avail_in == in_before && z.avail_out == capacity)) {
      Fail(ZipErrorKind::kCorruptData, entry_,
           std::string("can't decompress: ") + (z.msg ? z.msg : "invalid deflate data"));
    }
  }
  const std::size_t count = capacity - z.avail_out;
  // Written as remaining < count so it can't overflow; checked on every call, so output beyond the
  // declared size is refused as soon as it appears.
  if (entry_.uncompressed_size - produced_ < count)
    Fail(ZipErrorKind::kCorruptData, entry_, "more data than its declared size");
  Deliver(buffer.first(count));
  // Only the deflate end marker finishes a deflated entry; Finish then rejects a stream that ended
  // short of the declared size.
  if (ended) Finish();
  return count;
}

void ZipEntryReader::Deliver(std::span<const std::uint8_t> plain) {
  crc_ = UpdateCrc(crc_, plain);
  produced_ += plain.size();
}

void ZipEntryReader::Finish() {
  finished_ = true;
  // The size is checked before the CRC, so a short entry reports its length rather than a CRC
  // mismatch.
  if (produced_ != entry_.uncompressed_size)
    Fail(ZipErrorKind::kCorruptData, entry_, "less data than its declared size");
  if (crc_ != entry_.crc32) Fail(ZipErrorKind::kCrcMismatch, entry_, "CRC-32 mismatch");
}

ZipReadPoint ZipEntryReader::SavePoint() const {
  // The offset, running CRC and cipher state are enough because, for stored data, the resume
  // constructor can rebuild the raw position from the offset alone.
  if (inflater_) throw std::logic_error("only stored entries have read points");
  return ZipReadPoint{produced_, crc_, cryptor_};
}

}  // namespace velumbra
