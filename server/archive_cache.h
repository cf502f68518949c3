// The parsed central directory of the archive file being served, with cipher checkpoints along
// large stored entries and the small entries kept whole, so a request costs a lookup and the
// reading of its own bytes. Shared by the server's worker threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "payload/zip_directory.h"
#include "payload/zip_entry_reader.h"
#include "platform/stream.h"

namespace velumbra {

// One open archive file, which never changes while it is served.
class CachedArchive {
 public:
  // Plain-byte spacing of the checkpoints kept along stored entries: a range starts at most
  // this far behind one, so its first byte waits for little decryption. A 256 MiB entry gets
  // 4,096 of them, under half a MiB.
  static constexpr std::uint64_t kCheckpointSpacing = 64u << 10;

  explicit CachedArchive(ZipDirectory directory);

  const ZipDirectory& directory() const { return directory_; }
  // What ZipDirectory::Find answers, through an index instead of a scan of every name.
  const ZipEntryInfo* Find(std::string_view name) const;

  // The checkpoint of entry `entry_index` nearest at or before `plain_offset`, if any.
  std::optional<ZipReadPoint> CheckpointAtOrBefore(std::size_t entry_index,
                                                   std::uint64_t plain_offset) const;
  void AddCheckpoint(std::size_t entry_index, const ZipReadPoint& point);
  // Held while a read lays new checkpoints past the last one of an entry, so requests that
  // seek far into it at once take turns extending one trail instead of each decrypting the
  // same stretch; requests behind the trail never take it, nor do those of other entries.
  std::mutex& TrailLock(std::size_t entry_index);

  // Small entries are kept whole once read (CRC checked), so pages' many little files cost a
  // lookup, not a decryption and inflation, per request. Memory stays bounded by the budget.
  static constexpr std::uint64_t kSmallEntryLimit = 64u << 10;
  static constexpr std::uint64_t kSmallEntryBudget = 32u << 20;
  std::shared_ptr<const Bytes> SmallEntry(std::size_t entry_index) const;
  void KeepSmallEntry(std::size_t entry_index, std::shared_ptr<const Bytes> bytes);

 private:
  const ZipDirectory directory_;
  // Names with A-Z lower-cased, to the first entry in directory order that has the name.
  std::unordered_map<std::string, std::size_t> index_;
  mutable std::mutex mutex_;
  std::unordered_map<std::size_t, std::unique_ptr<std::mutex>> trail_locks_;
  std::unordered_map<std::size_t, std::map<std::uint64_t, ZipReadPoint>> checkpoints_;
  std::unordered_map<std::size_t, std::shared_ptr<const Bytes>> small_entries_;
  std::uint64_t small_entry_bytes_ = 0;
};

}  // namespace velumbra
