#include "server/entry_reply_body.h"

#include <algorithm>
#include <cstring>

#include "payload/zip_error.h"
#include "payload/zip_format.h"

namespace velumbra {
namespace {

// Bytes before the range are read and thrown away in pieces at least this large.
constexpr std::size_t kSkipChunk = std::size_t{256} << 10;

}  // namespace

EntryReplyBody::EntryReplyBody(std::unique_ptr<platform::Stream> file,
                               std::shared_ptr<CachedArchive> archive, std::size_t entry_index,
                               const std::string& ansi_password, std::uint64_t first,
                               std::uint64_t length, std::function<bool()> still_wanted)
    : file_(std::move(file)),
      archive_(std::move(archive)),
      entry_index_(entry_index),
      first_(first),
      end_(first + length),
      still_wanted_(std::move(still_wanted)) {
  const ZipEntryInfo& entry = archive_->directory().entries().at(entry_index_);
  stored_ = entry.method == zipfmt::kMethodStored;
  const std::optional<ZipReadPoint> checkpoint =
      stored_ && first_ > 0 ? archive_->CheckpointAtOrBefore(entry_index_, first_) : std::nullopt;
  if (checkpoint)
    reader_ = std::make_unique<ZipEntryReader>(*file_, entry, *checkpoint);
  else
    reader_ = std::make_unique<ZipEntryReader>(*file_, entry, ansi_password);
}

EntryReplyBody::~EntryReplyBody() = default;

void EntryReplyBody::Prime() {
  if (primed_) return;
  primed_ = true;
  const bool skips = reader_->plain_offset() < first_;
  const std::uint64_t wanted = std::max<std::uint64_t>({end_ - first_, skips ? kSkipChunk : 0, 1});
  chunk_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(wanted, kMaxChunk)));
  SkipToFirst();
  Refill(kFirstChunk);
}

std::size_t EntryReplyBody::Read(void* buffer, std::size_t size) {
  const std::span<const std::uint8_t> piece = *NextPiece(size);
  if (!piece.empty()) std::memcpy(buffer, piece.data(), piece.size());
  return piece.size();
}

std::optional<std::span<const std::uint8_t>> EntryReplyBody::NextPiece(std::size_t most) {
  Prime();
  if (chunk_used_ == chunk_size_) {
    if (reader_->plain_offset() == end_) return std::span<const std::uint8_t>();
    Refill(kMaxChunk);
  }
  const std::size_t count = std::min(most, chunk_size_ - chunk_used_);
  const std::span<const std::uint8_t> piece(chunk_.data() + chunk_used_, count);
  chunk_used_ += count;
  return piece;
}

void EntryReplyBody::ThrowUnlessStillWanted() const {
  if (still_wanted_ && !still_wanted_()) throw RequestAbandoned();
}

// Reaching a far start may take seconds of decryption and inflation: each piece first asks
// whether the reply is still wanted.
void EntryReplyBody::SkipToFirst() {
  if (!stored_) {
    while (reader_->plain_offset() < first_) {
      ThrowUnlessStillWanted();
      ReadPiece(first_ - reader_->plain_offset());
    }
    return;
  }
  const std::uint64_t spacing = CachedArchive::kCheckpointSpacing;
  while (reader_->plain_offset() < first_) {
    ThrowUnlessStillWanted();
    const std::uint64_t at = reader_->plain_offset();
    if (at / spacing == first_ / spacing) {  // the last stretch, past every checkpoint it needs
      ReadPiece(first_ - at);
      continue;
    }
    // Reaching the next checkpoint lays a new one: one request at a time does that, and each
    // first goes on from the farthest checkpoint another has laid meanwhile.
    const std::lock_guard trail(archive_->TrailLock(entry_index_));
    const std::optional<ZipReadPoint> ahead = archive_->CheckpointAtOrBefore(entry_index_, first_);
    if (ahead && ahead->plain_offset > at) {
      reader_ = std::make_unique<ZipEntryReader>(
          *file_, archive_->directory().entries().at(entry_index_), *ahead);
      continue;
    }
    ReadPiece(first_ - at);
  }
}

void EntryReplyBody::Refill(std::uint64_t limit) {
  chunk_used_ = 0;
  chunk_size_ = 0;
  const std::uint64_t remaining = std::min(limit, end_ - reader_->plain_offset());
  if (remaining > 0) chunk_size_ = ReadPiece(remaining);
  if (reader_->plain_offset() == end_) ConfirmEntryEnd();
}

// One read of at most `limit` bytes into the chunk. Stored entries stop at each checkpoint
// boundary and leave a checkpoint there for later requests.
std::size_t EntryReplyBody::ReadPiece(std::uint64_t limit) {
  std::uint64_t count = std::min<std::uint64_t>(chunk_.size(), limit);
  const std::uint64_t spacing = CachedArchive::kCheckpointSpacing;
  if (stored_) count = std::min(count, spacing - reader_->plain_offset() % spacing);
  const std::size_t got = reader_->Read(std::span(chunk_).first(static_cast<std::size_t>(count)));
  if (got == 0) throw ZipError(ZipErrorKind::kCorruptData, "zip entry ends before its range");
  if (stored_ && !reader_->AtEnd() && reader_->plain_offset() % spacing == 0)
    archive_->AddCheckpoint(entry_index_, reader_->SavePoint());
  return got;
}

// A range that reaches the entry's end lets the reader see the end of its data, which is
// where the CRC-32 is checked (a deflated entry may deliver its last byte before that).
void EntryReplyBody::ConfirmEntryEnd() {
  if (end_ != reader_->size() || reader_->AtEnd()) return;
  std::uint8_t extra = 0;
  if (reader_->Read(std::span(&extra, 1)) != 0)
    throw ZipError(ZipErrorKind::kCorruptData, "zip entry holds more than its declared size");
}

}  // namespace velumbra
