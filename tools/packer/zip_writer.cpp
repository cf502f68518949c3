/*
 * Writes a ZIP archive entry by entry to a seekable stream and closes it with a central directory.
 * AddEntry reads each input twice: once for its CRC-32 and size, then again in WriteData, which
 * deflates or stores the data, optionally encrypts it through EntrySink, and checks that both
 * reads agree. The local header goes out before the data with a placeholder compressed size, which
 * is then patched by seeking back. With a data descriptor, the sizes are instead written after the
 * data. Each entry leaves a CentralRecord in records_, and Finish turns these into the directory
 * and end records and blocks further entries.
 */
#include "tools/packer/zip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>

#include "payload/ascii_text.h"
#include "payload/pkware_zip_cryptor.h"
#include "payload/zip_format.h"
#include "platform/ansi_codepage.h"
#include "platform/little_endian.h"
#include "tools/packer/pack_errors.h"

namespace velumbra::packer {
namespace {

using namespace zipfmt;

// One buffer of this size for reading input and one for deflate output per entry, whatever the
// input size.
constexpr std::size_t kChunk = std::size_t{64} * 1024;
// Version needed to extract; the larger value is used wherever a zip64 extra or record is written.
constexpr std::uint16_t kVersionDefault = 20;
constexpr std::uint16_t kVersionZip64 = 45;
// A fixed time stamp keeps packages reproducible: 2024-01-01 12:00:00 in DOS form.
constexpr std::uint16_t kDosTime = 12 << 11;
// Year since 1980 in bits 9-15, month in bits 5-8, day in bits 0-4: (44 << 9) | (1 << 5) | 1 is
// January 1. kDosTime puts hour 12 in bits 11-15 with minutes and seconds zero.
constexpr std::uint16_t kDosDate = ((2024 - 1980) << 9) | (1 << 5) | 1;

void PutBytes(Bytes& out, std::string_view text) {
  out.insert(out.end(), text.begin(), text.end());
}

// Any value at or above the 32-bit zip64 marker becomes the marker itself, which sends readers to
// the zip64 extra for the real value.
std::uint32_t Saturate32(std::uint64_t value) {
  return value >= kZip64Marker32 ? kZip64Marker32 : static_cast<std::uint32_t>(value);
}

// Only ASCII names skip the UTF-8 flag, since their bytes mean the same in UTF-8 and ANSI.
bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Reads a whole input from its start, one chunk at a time.
template <typename Visit>
std::uint64_t ForEachChunk(platform::Stream& data, Visit visit) {
  // Seeking to 0 lets the same stream be read a second time. The loop ends when Read returns 0.
  data.Seek(0);
  Bytes buffer(kChunk);
  std::uint64_t total = 0;
  while (const std::size_t got = data.Read(buffer.data(), buffer.size())) {
    visit(std::span(buffer).first(got));
    total += got;
  }
  return total;
}

// Chained use of zlib's crc32: starting from 0 and feeding each result into the next call yields
// the CRC-32 of the whole input.
std::uint32_t Crc(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
}

// The largest output deflate may give for `size` input bytes (zlib's own bound, widened),
// plus the encryption header.
std::uint64_t WorstCompressedSize(std::uint64_t size) {
  // For 1 MiB (1,048,576 bytes) this adds 32,768 + 8,192 + 512 + 64 bytes plus the encryption
  // header. The estimate only decides zip64 before the data exists.
  return size + (size >> 5) + (size >> 7) + (size >> 11) + 64 + kEncryptionHeaderSize;
}

// Encrypts (when asked) and writes, counting the bytes.
class EntrySink {
 public:
  EntrySink(platform::Stream& out, TPKWAREZipCryptor* cryptor) : out_(out), cryptor_(cryptor) {}
  void Write(std::span<std::uint8_t> bytes) {
    // Encrypt changes the span in place, so the caller's buffer holds ciphertext afterwards. The
    // single cryptor carries its key state from the header through all data.
    if (cryptor_) cryptor_->Encrypt(bytes);
    out_.Write(bytes.data(), bytes.size());
    written_ += bytes.size();
  }
  std::uint64_t written() const { return written_; }

 private:
  platform::Stream& out_;
  TPKWAREZipCryptor* cryptor_;
  std::uint64_t written_ = 0;
};

class Deflater {
 public:
  // Negative window bits select raw deflate, without zlib's own header and checksum, as ZIP stores
  // it.
  Deflater() : output_(kChunk) {
    if (deflateInit2(&stream_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
      throw PackError("deflate could not start");
  }
  ~Deflater() { deflateEnd(&stream_); }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  // With last false, the loop repeats while deflate fills the whole output buffer; once space is
  // left over, all input has been taken. With last true, it calls Z_FINISH until Z_STREAM_END, so
  // the compressed tail reaches the sink.
  void Feed(std::span<std::uint8_t> input, bool last, EntrySink& sink) {
    stream_.next_in = input.data();
    stream_.avail_in = static_cast<uInt>(input.size());
    const int flush = last ? Z_FINISH : Z_NO_FLUSH;
    int result = Z_OK;
    do {
      stream_.next_out = output_.data();
      stream_.avail_out = static_cast<uInt>(output_.size());
      result = deflate(&stream_, flush);
      if (result == Z_STREAM_ERROR) throw PackError("deflate failed");
      sink.Write(std::span(output_).first(output_.size() - stream_.avail_out));
    } while (stream_.avail_out == 0 || (last && result != Z_STREAM_END));
  }

 private:
  z_stream stream_{};
  Bytes output_;
};

}  // namespace

ZipCompression CompressionForName(std::string_view entry_name) {
  // Compared against a lowercased extension, so entries here must be lowercase.
  static constexpr std::array<std::string_view, 34> kCompressed = {
      "jpg", "jpeg", "png",  "gif",  "webp", "avif", "heic", "jxl", "ico",  "mp3",  "m4a", "aac",
      "ogg", "oga",  "opus", "flac", "mp4",  "m4v",  "webm", "ogv", "mov",  "mkv",  "avi", "wmv",
      "flv", "3gp",  "zip",  "gz",   "tgz",  "7z",   "rar",  "xz",  "woff", "woff2"};
  // Only the text after the last slash, then after its last dot, is looked at. "Media/Clip.MP4"
  // gives "mp4" and is stored, "data.tar.gz" gives "gz", and "README" has no dot and is deflated.
  const std::size_t slash = entry_name.find_last_of('/');
  const std::string_view base =
      slash == std::string_view::npos ? entry_name : entry_name.substr(slash + 1);
  const std::size_t dot = base.find_last_of('.');
  if (dot == std::string_view::npos) return ZipCompression::kDeflate;
  const std::string extension = ToLowerAscii(base.substr(dot + 1));
  const bool compressed =
      std::find(kCompressed.begin(), kCompressed.end(), extension) != kCompressed.end();
  return compressed ? ZipCompression::kStore : ZipCompression::kDeflate;
}

// random_ is seeded once per writer and supplies the random bytes of each encryption header.
ZipWriter::ZipWriter(platform::Stream& out, std::string ansi_password, bool force_zip64)
    : out_(out),
      password_(std::move(ansi_password)),
      force_zip64_(force_zip64),
      random_(std::random_device{}()) {}

void ZipWriter::AddEntry(std::string_view name, ByteView data, const ZipEntryOptions& options) {
  // The bytes are copied into a memory stream so this overload takes the same two-pass path.
  platform::MemoryStream stream(Bytes(data.begin(), data.end()));
  AddEntry(name, stream, options);
}

void ZipWriter::AddEntry(std::string_view name, platform::Stream& data,
                         const ZipEntryOptions& options) {
  if (finished_) throw PackError("zip archive already finished");
  std::uint32_t crc = 0;
  // First pass: CRC-32 and size of the whole input, before anything is written.
  const std::uint64_t size = ForEachChunk(data, [&](auto chunk) { crc = Crc(crc, chunk); });

  CentralRecord record;
  record.raw_name = options.ansi_name ? platform::Utf8ToAnsi(name) : std::string(name);
  // The name length goes into a 16-bit header field.
  if (record.raw_name.size() > 0xFFFF) throw PackError("entry name too long: " + std::string(name));
  record.flags = static_cast<std::uint16_t>(
      (options.encrypt ? kFlagEncrypted : 0) | (options.data_descriptor ? kFlagDataDescriptor : 0) |
      (!options.ansi_name && !IsAscii(name) ? kFlagUtf8Name : 0));
  record.method = options.compression == ZipCompression::kDeflate ? kMethodDeflated : kMethodStored;
  record.crc32 = crc;
  record.uncompressed_size = size;
  // Taken before the header is written; both the size patch below and the central record use it.
  record.local_header_offset = static_cast<std::uint64_t>(out_.Position());

  // Whether the sizes need zip64 is settled before the data: the header can't grow later.
  const bool zip64 = force_zip64_ || WorstCompressedSize(size) >= kZip64Marker32;
  const bool descriptor = options.data_descriptor;
  Bytes header;
  PutU32(header, kLocalHeaderSignature);
  PutU16(header, zip64 ? kVersionZip64 : kVersionDefault);
  PutU16(header, record.flags);
  PutU16(header, record.method);
  PutU16(header, kDosTime);
  PutU16(header, kDosDate);
  // With a data descriptor, the local CRC and sizes are zero and the real values follow the data.
  PutU32(header, descriptor ? 0 : crc);
  // Without zip64, 0 is a placeholder patched at offset 18 once the compressed size is known.
  PutU32(header, zip64 ? kZip64Marker32 : 0);  // compressed size, filled in below
  // Without zip64 the cast keeps every bit: size is no larger than its worst-case estimate, which
  // lies below the marker.
  PutU32(header, zip64 ? kZip64Marker32 : (descriptor ? 0 : static_cast<std::uint32_t>(size)));
  PutU16(header, static_cast<std::uint16_t>(record.raw_name.size()));
  // 20 = 2 bytes id + 2 bytes length + 8 uncompressed + 8 compressed size.
  PutU16(header, zip64 ? 20 : 0);
  PutBytes(header, record.raw_name);
  if (zip64) {
    PutU16(header, kZip64ExtraId);
    PutU16(header, 16);
    PutU64(header, descriptor ? 0 : size);
    PutU64(header, 0);  // compressed size, filled in below
  }
  out_.Write(header.data(), header.size());

  // Second pass; the returned size includes the encryption header.
  record.compressed_size = WriteData(data, options, crc, size);
  const auto end = out_.Position();

  // The descriptor's size width follows the zip64 choice already made for the local header.
  if (descriptor) {
    Bytes trailer;
    PutU32(trailer, kDataDescriptorSignature);
    PutU32(trailer, crc);
    if (zip64) {
      PutU64(trailer, record.compressed_size);
      PutU64(trailer, size);
    } else {
      PutU32(trailer, static_cast<std::uint32_t>(record.compressed_size));
      PutU32(trailer, static_cast<std::uint32_t>(size));
    }
    out_.Write(trailer.data(), trailer.size());
  } else {
    Bytes patch;
    const auto base = static_cast<std::int64_t>(record.local_header_offset);
    // The zip64 compressed size sits 12 bytes into the extra, after id (2), length (2) and
    // uncompressed size (8). The plain field is at 18, after signature (4), five 2-byte fields and
    // the CRC (4).
    if (zip64) {
      PutU64(patch, record.compressed_size);
      out_.Seek(base + static_cast<std::int64_t>(kLocalHeaderSize + record.raw_name.size() + 12));
    } else {
      PutU32(patch, static_cast<std::uint32_t>(record.compressed_size));
      out_.Seek(base + 18);
    }
    out_.Write(patch.data(), patch.size());
    // Back to the end of the data so the next entry or the directory follows it.
    out_.Seek(end);
  }
  records_.push_back(std::move(record));
}

std::uint64_t ZipWriter::WriteData(platform::Stream& data, const ZipEntryOptions& options,
                                   std::uint32_t crc, std::uint64_t size) {
  TPKWAREZipCryptor cryptor;
  EntrySink sink(out_, options.encrypt ? &cryptor : nullptr);
  if (options.encrypt) {
    cryptor.Init(password_, true);
    std::array<std::uint8_t, kEncryptionHeaderSize> header;
    // All encryption header bytes but the last are random; the last is the check byte.
    for (std::size_t i = 0; i + 1 < header.size(); ++i)
      header[i] = static_cast<std::uint8_t>(random_());
    // With a data descriptor the CRC isn't in the local header; readers then check the time.
    header.back() = static_cast<std::uint8_t>(options.data_descriptor ? kDosTime >> 8 : crc >> 24);
    sink.Write(header);
  }

  // If the input now yields a different CRC or length, the header already written would be false,
  // so packing stops.
  std::uint32_t second_crc = 0;
  std::uint64_t second_size = 0;
  if (options.compression == ZipCompression::kDeflate) {
    Deflater deflater;
    second_size = ForEachChunk(data, [&](std::span<std::uint8_t> chunk) {
      second_crc = Crc(second_crc, chunk);
      deflater.Feed(chunk, false, sink);
    });
    // An empty final feed with Z_FINISH flushes what deflate still holds.
    deflater.Feed({}, true, sink);
  } else {
    second_size = ForEachChunk(data, [&](std::span<std::uint8_t> chunk) {
      second_crc = Crc(second_crc, chunk);
      sink.Write(chunk);
    });
  }
  if (second_crc != crc || second_size != size) throw PackError("input changed while packing");
  return sink.written();
}

void ZipWriter::Finish() {
  if (finished_) throw PackError("zip archive already finished");
  // Set before writing, so a second call throws even if this one failed partway.
  finished_ = true;
  const auto directory_offset = static_cast<std::uint64_t>(out_.Position());
  for (const CentralRecord& record : records_) WriteCentralRecord(record);
  const auto directory_size = static_cast<std::uint64_t>(out_.Position()) - directory_offset;
  WriteEndRecords(directory_offset, directory_size);
}

void ZipWriter::WriteCentralRecord(const CentralRecord& record) {
  // The zip64 extra holds, in this order, exactly the fields saturated in the header.
  Bytes extra;
  // Each value at or above the marker, or all three under force_zip64_, goes into the extra while
  // its header field holds the marker. A lone oversized compressed size gives 8 bytes of data and
  // a 12-byte field.
  auto needs = [&](std::uint64_t value) { return force_zip64_ || value >= kZip64Marker32; };
  if (needs(record.uncompressed_size)) PutU64(extra, record.uncompressed_size);
  if (needs(record.compressed_size)) PutU64(extra, record.compressed_size);
  if (needs(record.local_header_offset)) PutU64(extra, record.local_header_offset);
  auto field = [&](std::uint64_t value) {
    // Values that need no extra are below the marker, so Saturate32 only narrows them here.
    return needs(value) ? kZip64Marker32 : Saturate32(value);
  };
  const std::uint16_t version = extra.empty() ? kVersionDefault : kVersionZip64;

  Bytes header;
  PutU32(header, kCentralHeaderSignature);
  PutU16(header, version);  // made by: MS-DOS attributes
  PutU16(header, version);
  PutU16(header, record.flags);
  PutU16(header, record.method);
  PutU16(header, kDosTime);
  PutU16(header, kDosDate);
  PutU32(header, record.crc32);
  PutU32(header, field(record.compressed_size));
  PutU32(header, field(record.uncompressed_size));
  PutU16(header, static_cast<std::uint16_t>(record.raw_name.size()));
  // Plus 4 for the extra's id and length fields.
  PutU16(header, static_cast<std::uint16_t>(extra.empty() ? 0 : extra.size() + 4));
  PutU16(header, 0);  // comment
  PutU16(header, 0);  // disk
  PutU16(header, 0);  // internal attributes
  PutU32(header, 0);  // external attributes
  PutU32(header, field(record.local_header_offset));
  PutBytes(header, record.raw_name);
  if (!extra.empty()) {
    PutU16(header, kZip64ExtraId);
    PutU16(header, static_cast<std::uint16_t>(extra.size()));
    header.insert(header.end(), extra.begin(), extra.end());
  }
  out_.Write(header.data(), header.size());
}

void ZipWriter::WriteEndRecords(std::uint64_t directory_offset, std::uint64_t directory_size) {
  const std::uint64_t count = records_.size();
  // Zip64 end records are needed once the count no longer fits 16 bits, or the offset or size no
  // longer fits 32 bits.
  const bool zip64 = force_zip64_ || count >= kZip64Marker16 ||
                     directory_offset >= kZip64Marker32 || directory_size >= kZip64Marker32;
  Bytes end;
  if (zip64) {
    // The locator written right after the zip64 record points back to this offset.
    const auto record_offset = static_cast<std::uint64_t>(out_.Position());
    PutU32(end, kZip64EndOfCentralDirSignature);
    PutU64(end, kZip64EndOfCentralDirSize - 12);  // size of the rest of the record
    PutU16(end, kVersionZip64);
    PutU16(end, kVersionZip64);
    PutU32(end, 0);  // this disk
    PutU32(end, 0);  // disk of the directory
    PutU64(end, count);
    PutU64(end, count);
    PutU64(end, directory_size);
    PutU64(end, directory_offset);
    PutU32(end, kZip64LocatorSignature);
    PutU32(end, 0);
    PutU64(end, record_offset);
    PutU32(end, 1);  // number of disks
  }
  // With zip64, the classic record's count, size and offset hold markers, and the real values come
  // from the zip64 record.
  const std::uint16_t short_count = zip64 ? kZip64Marker16 : static_cast<std::uint16_t>(count);
  PutU32(end, kEndOfCentralDirSignature);
  PutU16(end, 0);
  PutU16(end, 0);
  PutU16(end, short_count);
  PutU16(end, short_count);
  PutU32(end, zip64 ? kZip64Marker32 : static_cast<std::uint32_t>(directory_size));
  PutU32(end, zip64 ? kZip64Marker32 : static_cast<std::uint32_t>(directory_offset));
  PutU16(end, 0);  // comment
  out_.Write(end.data(), end.size());
}

}  // namespace velumbra::packer
