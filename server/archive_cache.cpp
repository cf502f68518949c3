/*
 * Builds a case-folded name index once from the directory, then keeps per-entry state behind one
 * mutex: sorted cipher checkpoints, per-entry trail mutexes and a bounded store of whole small
 * entries. The index is written only in the constructor, so Find reads it without locking, while
 * every other member goes through mutex_. Nothing is ever erased, so the entries, mutexes and byte
 * buffers handed out stay valid while the CachedArchive lives.
 */
#include "server/archive_cache.h"

#include "payload/ascii_text.h"

namespace velumbra {

CachedArchive::CachedArchive(ZipDirectory directory) : directory_(std::move(directory)) {
  const auto& entries = directory_.entries();
  index_.reserve(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i)
    index_.try_emplace(ToLowerAscii(entries[i].name), i);
}

const ZipEntryInfo* CachedArchive::Find(std::string_view name) const {
  const auto found = index_.find(ToLowerAscii(name));
  return found != index_.end() ? &directory_.entries()[found->second] : nullptr;
}

std::optional<ZipReadPoint> CachedArchive::CheckpointAtOrBefore(std::size_t entry_index,
                                                                std::uint64_t plain_offset) const {
  const std::lock_guard lock(mutex_);
  const auto entry = checkpoints_.find(entry_index);
  if (entry == checkpoints_.end()) return std::nullopt;
  // upper_bound finds the first checkpoint past the offset, and the one before it is the answer.
  // With checkpoints at 0, 65536 and 131072, offset 100000 lands on 131072 and returns 65536. An
  // offset below the first key returns nothing.
  auto after = entry->second.upper_bound(plain_offset);
  if (after == entry->second.begin()) return std::nullopt;
  return std::prev(after)->second;
}

void CachedArchive::AddCheckpoint(std::size_t entry_index, const ZipReadPoint& point) {
  const std::lock_guard lock(mutex_);
  // A second checkpoint at the same plain offset is dropped, so the first one recorded stays.
  checkpoints_[entry_index].try_emplace(point.plain_offset, point);
}

std::mutex& CachedArchive::TrailLock(std::size_t entry_index) {
  const std::lock_guard lock(mutex_);
  // Each mutex sits behind a unique_ptr, so its address survives rehashing of trail_locks_ and the
  // reference stays valid after the lock is released.
  std::unique_ptr<std::mutex>& trail = trail_locks_[entry_index];
  if (!trail) trail = std::make_unique<std::mutex>();
  return *trail;
}

std::shared_ptr<const Bytes> CachedArchive::SmallEntry(std::size_t entry_index) const {
  const std::lock_guard lock(mutex_);
  const auto found = small_entries_.find(entry_index);
  return found != small_entries_.end() ? found->second : nullptr;
}

void CachedArchive::KeepSmallEntry(std::size_t entry_index, std::shared_ptr<const Bytes> bytes) {
  if (bytes->size() > kSmallEntryLimit) return;
  const std::lock_guard lock(mutex_);
  // Kept entries are never evicted. Once the running total nears 32 MiB, for example with 20 KiB
  // left, a 30 KiB entry is refused and served without being kept.
  if (small_entry_bytes_ + bytes->size() > kSmallEntryBudget) return;
  // A repeated index is neither stored nor counted twice.
  if (small_entries_.try_emplace(entry_index, bytes).second) small_entry_bytes_ += bytes->size();
}

}  // namespace velumbra
