// A reply body that streams one range of an archive entry straight from the file: it holds
// at most one chunk (64 KiB) whatever the entry's size, reads only up to the range's end, and
// starts stored entries from the nearest cipher checkpoint instead of the entry's start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "platform/bytes.h"
#include "platform/stream.h"
#include "server/archive_cache.h"
#include "server/http_exchange.h"

namespace velumbra {

// The reading up to a range's start gave up: nobody waits for the reply any more.
class RequestAbandoned : public std::runtime_error {
 public:
  RequestAbandoned() : std::runtime_error("the request was abandoned") {}
};

class EntryReplyBody : public ReplyBody {
 public:
  // Small, so a stalled client pins little and the first byte of a reply leaves early.
  static constexpr std::size_t kMaxChunk = 64u << 10;
  // The first chunk is smaller still: the reply's head waits for it.
  static constexpr std::size_t kFirstChunk = 16u << 10;

  // Bytes [first, first + length) of entry `entry_index` of `archive`, read through `file`
  // (a handle of its own on the archive file). Throws ZipError when the entry's headers or
  // password are wrong. `still_wanted` (may be empty) is asked between the pieces read to
  // reach the range's start: once it says no, the reading stops with RequestAbandoned.
  EntryReplyBody(std::unique_ptr<platform::Stream> file, std::shared_ptr<CachedArchive> archive,
                 std::size_t entry_index, const std::string& ansi_password, std::uint64_t first,
                 std::uint64_t length, std::function<bool()> still_wanted = nullptr);
  ~EntryReplyBody() override;

  // Reads up to the range's start and the first chunk of it, so that damage found there (or
  // in a whole small entry, CRC included) can still turn the reply into an error.
  void Prime();

  // Throws ZipError when the data turns out damaged, the CRC-32 at the entry's end included.
  std::size_t Read(void* buffer, std::size_t size) override;
  // The same bytes as Read, seen in the body's own chunk.
  std::optional<std::span<const std::uint8_t>> NextPiece(std::size_t most) override;

 private:
  void SkipToFirst();
  void ThrowUnlessStillWanted() const;
  void Refill(std::uint64_t limit);
  std::size_t ReadPiece(std::uint64_t limit);
  void ConfirmEntryEnd();

  std::unique_ptr<platform::Stream> file_;
  std::shared_ptr<CachedArchive> archive_;
  std::size_t entry_index_;
  std::uint64_t first_;
  std::uint64_t end_;  // one past the range's last byte
  std::function<bool()> still_wanted_;
  bool stored_;
  std::unique_ptr<ZipEntryReader> reader_;
  Bytes chunk_;
  std::size_t chunk_used_ = 0;  // bytes of chunk_ already handed out
  std::size_t chunk_size_ = 0;  // bytes of chunk_ filled
  bool primed_ = false;
};

}  // namespace velumbra
