#include "payload/zip_directory.h"

#include <algorithm>
#include <optional>

#include "payload/ascii_text.h"
#include "payload/zip_error.h"
#include "payload/zip_format.h"
#include "platform/ansi_codepage.h"

namespace velumbra {
namespace {

using namespace zipfmt;

// Far beyond any real content archive; keeps a hostile end record from asking for gigabytes.
constexpr std::uint64_t kMaxDirectorySize = 256u << 20;

[[noreturn]] void ThrowNotArchive(const std::string& why) {
  throw ZipError(ZipErrorKind::kNotAnArchive, "not a zip archive: " + why);
}

// Reads `size` bytes at `offset`; the range must lie inside the stream.
Bytes ReadAt(platform::Stream& stream, std::uint64_t offset, std::size_t size) {
  Bytes bytes(size);
  stream.Seek(static_cast<std::int64_t>(offset));
  std::size_t done = 0;
  while (done < size) {
    const std::size_t got = stream.Read(bytes.data() + done, size - done);
    if (got == 0) ThrowNotArchive("the archive ends early");
    done += got;
  }
  return bytes;
}

// Where the central directory lies, as the end records say.
struct DirectoryExtent {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;
  std::uint64_t end_limit = 0;  // the directory must end at or before this position
  std::uint64_t declared_count = 0;
};

// Position of the end-of-central-directory record inside `tail`, searched backwards over
// the comment. A record whose comment reaches exactly to the end wins over one that a
// comment merely contains.
std::optional<std::size_t> FindEndRecord(const Bytes& tail, bool exact_only) {
  if (tail.size() < kEndOfCentralDirSize) return std::nullopt;
  std::optional<std::size_t> loose;
  for (std::size_t i = tail.size() - kEndOfCentralDirSize + 1; i-- > 0;) {
    if (Get32(&tail[i]) != kEndOfCentralDirSignature) continue;
    const std::size_t end = i + kEndOfCentralDirSize + Get16(&tail[i + 20]);
    if (end == tail.size()) return i;
    if (end < tail.size() && !loose && !exact_only) loose = i;
  }
  return loose;
}

DirectoryExtent ReadZip64Extent(platform::Stream& archive, std::uint64_t locator_offset) {
  const Bytes locator = ReadAt(archive, locator_offset, kZip64LocatorSize);
  const std::uint64_t record_offset = Get64(&locator[8]);
  if (record_offset > locator_offset || locator_offset - record_offset < kZip64EndOfCentralDirSize)
    ThrowNotArchive("zip64 end record out of place");
  const Bytes record = ReadAt(archive, record_offset, kZip64EndOfCentralDirSize);
  if (Get32(&record[0]) != kZip64EndOfCentralDirSignature)
    ThrowNotArchive("zip64 end record missing");
  return DirectoryExtent{Get64(&record[48]), Get64(&record[40]), record_offset, Get64(&record[32])};
}

// Position and bytes of the end record. Archives rarely carry a comment, so a short tail is
// tried first; the full 64 KiB one only when the short one holds no exact match.
struct EndRecord {
  std::uint64_t offset = 0;
  Bytes bytes;
};

EndRecord LocateEndRecord(platform::Stream& archive, std::uint64_t archive_size) {
  constexpr std::uint64_t kShortTail = 1024;
  const std::uint64_t full_tail =
      std::min<std::uint64_t>(archive_size, kEndOfCentralDirSize + kMaxCommentSize);
  for (const std::uint64_t tail_size : {std::min(kShortTail, full_tail), full_tail}) {
    const std::uint64_t tail_offset = archive_size - tail_size;
    Bytes tail = ReadAt(archive, tail_offset, static_cast<std::size_t>(tail_size));
    const bool last_try = tail_size == full_tail;
    const auto found = FindEndRecord(tail, /*exact_only=*/!last_try);
    if (found) {
      tail.erase(tail.begin(), tail.begin() + static_cast<std::ptrdiff_t>(*found));
      return EndRecord{tail_offset + *found, std::move(tail)};
    }
    if (last_try) break;
  }
  ThrowNotArchive("no end-of-central-directory record");
}

DirectoryExtent ReadDirectoryExtent(platform::Stream& archive) {
  const std::int64_t archive_size = archive.Size();
  if (archive_size < static_cast<std::int64_t>(kEndOfCentralDirSize)) ThrowNotArchive("too short");
  const EndRecord end = LocateEndRecord(archive, static_cast<std::uint64_t>(archive_size));
  const std::uint8_t* end_record = end.bytes.data();
  const std::uint64_t end_offset = end.offset;

  if (end_offset >= kZip64LocatorSize) {
    const std::uint64_t locator_offset = end_offset - kZip64LocatorSize;
    const Bytes signature = ReadAt(archive, locator_offset, 4);
    if (Get32(signature.data()) == kZip64LocatorSignature)
      return ReadZip64Extent(archive, locator_offset);
  }
  return DirectoryExtent{Get32(end_record + 16), Get32(end_record + 12), end_offset,
                         Get16(end_record + 10)};
}

// A bounds-checked reader over the directory's bytes.
class DirectoryCursor {
 public:
  explicit DirectoryCursor(const Bytes& bytes) : bytes_(bytes) {}

  bool AtEnd() const { return pos_ == bytes_.size(); }
  const std::uint8_t* Take(std::size_t size) {
    if (bytes_.size() - pos_ < size) ThrowNotArchive("central directory is damaged");
    const std::uint8_t* p = bytes_.data() + pos_;
    pos_ += size;
    return p;
  }

 private:
  const Bytes& bytes_;
  std::size_t pos_ = 0;
};

// Replaces the saturated 32-bit fields by their values from the zip64 extra field.
void ApplyZip64Extra(const std::uint8_t* extra, std::size_t extra_size, ZipEntryInfo& entry) {
  const bool wants_size = entry.uncompressed_size == kZip64Marker32;
  const bool wants_compressed = entry.compressed_size == kZip64Marker32;
  const bool wants_offset = entry.local_header_offset == kZip64Marker32;
  if (!wants_size && !wants_compressed && !wants_offset) return;
  std::size_t pos = 0;
  while (extra_size - pos >= 4) {
    const std::uint16_t id = Get16(extra + pos);
    const std::size_t field_size = Get16(extra + pos + 2);
    pos += 4;
    if (field_size > extra_size - pos) break;
    if (id == kZip64ExtraId) {
      const std::uint8_t* field = extra + pos;
      std::size_t left = field_size;
      auto next = [&]() -> std::uint64_t {
        if (left < 8) ThrowNotArchive("zip64 extra field is too short");
        const std::uint64_t value = Get64(field);
        field += 8;
        left -= 8;
        return value;
      };
      if (wants_size) entry.uncompressed_size = next();
      if (wants_compressed) entry.compressed_size = next();
      if (wants_offset) entry.local_header_offset = next();
      return;
    }
    pos += field_size;
  }
  ThrowNotArchive("zip64 extra field missing");
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string DecodeName(std::string_view raw, std::uint16_t flags) {
  if ((flags & kFlagUtf8Name) || IsAscii(raw)) return std::string(raw);
  return platform::AnsiToUtf8(raw);
}

ZipEntryInfo ParseEntry(DirectoryCursor& cursor) {
  const std::uint8_t* header = cursor.Take(kCentralHeaderSize);
  if (Get32(header) != kCentralHeaderSignature) ThrowNotArchive("central directory is damaged");
  ZipEntryInfo entry;
  entry.flags = Get16(header + 8);
  entry.method = Get16(header + 10);
  entry.crc32 = Get32(header + 16);
  entry.compressed_size = Get32(header + 20);
  entry.uncompressed_size = Get32(header + 24);
  const std::size_t name_size = Get16(header + 28);
  const std::size_t extra_size = Get16(header + 30);
  const std::size_t comment_size = Get16(header + 32);
  entry.local_header_offset = Get32(header + 42);

  const auto* name = reinterpret_cast<const char*>(cursor.Take(name_size));
  entry.name = DecodeName(std::string_view(name, name_size), entry.flags);
  ApplyZip64Extra(cursor.Take(extra_size), extra_size, entry);
  cursor.Take(comment_size);
  return entry;
}

std::vector<ZipEntryInfo> ParseEntries(const Bytes& directory, std::uint64_t declared_count) {
  std::vector<ZipEntryInfo> entries;
  // The declared count is only a hint (writers wrap it at 65536); the bytes decide.
  entries.reserve(static_cast<std::size_t>(
      std::min<std::uint64_t>(declared_count, directory.size() / kCentralHeaderSize)));
  DirectoryCursor cursor(directory);
  while (!cursor.AtEnd()) entries.push_back(ParseEntry(cursor));
  return entries;
}

}  // namespace

bool ZipEntryInfo::IsEncrypted() const { return (flags & kFlagEncrypted) != 0; }

bool ZipNamesMatch(std::string_view a, std::string_view b) { return EqualsIgnoringAsciiCase(a, b); }

ZipDirectory ZipDirectory::Read(platform::Stream& archive) {
  const DirectoryExtent extent = ReadDirectoryExtent(archive);
  if (extent.offset > extent.end_limit || extent.size > extent.end_limit - extent.offset)
    ThrowNotArchive("central directory out of place");
  if (extent.size > kMaxDirectorySize) ThrowNotArchive("central directory too large");
  const Bytes directory = ReadAt(archive, extent.offset, static_cast<std::size_t>(extent.size));
  return ZipDirectory(ParseEntries(directory, extent.declared_count));
}

std::uint64_t ZipDirectoryStart(platform::Stream& archive) {
  const DirectoryExtent extent = ReadDirectoryExtent(archive);
  if (extent.offset > extent.end_limit) ThrowNotArchive("central directory out of place");
  return extent.offset;
}

const ZipEntryInfo* ZipDirectory::Find(std::string_view name) const {
  for (const ZipEntryInfo& entry : entries_)
    if (ZipNamesMatch(entry.name, name)) return &entry;
  return nullptr;
}

const ZipEntryInfo& ZipDirectory::Get(std::string_view name) const {
  const ZipEntryInfo* entry = Find(name);
  if (!entry) throw ZipError(ZipErrorKind::kEntryNotFound, "no entry named " + std::string(name));
  return *entry;
}

}  // namespace velumbra
