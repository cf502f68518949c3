#include "server/archive_cache.h"

#include <filesystem>
#include <system_error>

#include "payload/ascii_text.h"
#include "platform/utf8_path.h"

namespace velumbra {

std::optional<ArchiveFileKey> ExamineArchiveFile(const std::string& path) {
  const std::filesystem::path file = platform::PathFromUtf8(path);
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) return std::nullopt;
  const auto modified = std::filesystem::last_write_time(file, error);
  if (error) return std::nullopt;
  return ArchiveFileKey{path, static_cast<std::uint64_t>(size),
                        static_cast<std::int64_t>(modified.time_since_epoch().count())};
}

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
  auto after = entry->second.upper_bound(plain_offset);
  if (after == entry->second.begin()) return std::nullopt;
  return std::prev(after)->second;
}

void CachedArchive::AddCheckpoint(std::size_t entry_index, const ZipReadPoint& point) {
  const std::lock_guard lock(mutex_);
  checkpoints_[entry_index].try_emplace(point.plain_offset, point);
}

std::shared_ptr<const Bytes> CachedArchive::SmallEntry(std::size_t entry_index) const {
  const std::lock_guard lock(mutex_);
  const auto found = small_entries_.find(entry_index);
  return found != small_entries_.end() ? found->second : nullptr;
}

void CachedArchive::KeepSmallEntry(std::size_t entry_index, std::shared_ptr<const Bytes> bytes) {
  if (bytes->size() > kSmallEntryLimit) return;
  const std::lock_guard lock(mutex_);
  if (small_entry_bytes_ + bytes->size() > kSmallEntryBudget) return;
  if (small_entries_.try_emplace(entry_index, bytes).second) small_entry_bytes_ += bytes->size();
}

std::shared_ptr<CachedArchive> ArchiveCache::Find(const ArchiveFileKey& key) {
  const std::lock_guard lock(mutex_);
  const auto found = archives_.find(key.path);
  if (found != archives_.end() && found->second.first == key) return found->second.second;
  return nullptr;
}

std::shared_ptr<CachedArchive> ArchiveCache::Get(const std::optional<ArchiveFileKey>& key,
                                                 platform::Stream& file) {
  const bool trusted_key = key && key->size == static_cast<std::uint64_t>(file.Size());
  if (trusted_key) {
    const std::lock_guard lock(mutex_);
    const auto found = archives_.find(key->path);
    if (found != archives_.end() && found->second.first == *key) return found->second.second;
  }
  // Read outside the lock: a large directory must not hold up requests for other files.
  auto archive = std::make_shared<CachedArchive>(ZipDirectory::Read(file));
  if (trusted_key) {
    const std::lock_guard lock(mutex_);
    if (archives_.size() >= kMaxArchives && !archives_.contains(key->path)) archives_.clear();
    archives_.insert_or_assign(key->path, std::pair{*key, archive});
  }
  return archive;
}

}  // namespace velumbra
