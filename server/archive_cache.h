// The parsed central directory of each archive file being served, kept while the file stays
// the same, plus cipher checkpoints along large stored entries, so a request costs one file
// open and the reading of its own bytes. Shared by the server's worker threads.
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

// Which version of a file: a replaced archive differs in size or modification time.
struct ArchiveFileKey {
  std::string path;
  std::uint64_t size = 0;
  std::int64_t modified = 0;  // file clock ticks

  bool operator==(const ArchiveFileKey&) const = default;
};

// Empty when the file can't be examined (missing, no access).
std::optional<ArchiveFileKey> ExamineArchiveFile(const std::string& path);

// One version of one archive file.
class CachedArchive {
 public:
  // Plain-byte spacing of the checkpoints kept along stored entries.
  static constexpr std::uint64_t kCheckpointSpacing = 1u << 20;

  explicit CachedArchive(ZipDirectory directory);

  const ZipDirectory& directory() const { return directory_; }
  // What ZipDirectory::Find answers, through an index instead of a scan of every name.
  const ZipEntryInfo* Find(std::string_view name) const;

  // The checkpoint of entry `entry_index` nearest at or before `plain_offset`, if any.
  std::optional<ZipReadPoint> CheckpointAtOrBefore(std::size_t entry_index,
                                                   std::uint64_t plain_offset) const;
  void AddCheckpoint(std::size_t entry_index, const ZipReadPoint& point);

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
  std::unordered_map<std::size_t, std::map<std::uint64_t, ZipReadPoint>> checkpoints_;
  std::unordered_map<std::size_t, std::shared_ptr<const Bytes>> small_entries_;
  std::uint64_t small_entry_bytes_ = 0;
};

class ArchiveCache {
 public:
  // The archive `file` holds. `key` describes the file as examined just before `file` was
  // opened; when it is missing or disagrees with the open file (replaced in between) the
  // directory is read without being kept. Throws ZipError when the file is not an archive.
  std::shared_ptr<CachedArchive> Get(const std::optional<ArchiveFileKey>& key,
                                     platform::Stream& file);
  // The archive kept for exactly this version of the file, or null.
  std::shared_ptr<CachedArchive> Find(const ArchiveFileKey& key);

 private:
  // A handful of archive paths at most are served; beyond this the cache starts over.
  static constexpr std::size_t kMaxArchives = 8;

  std::mutex mutex_;
  std::unordered_map<std::string, std::pair<ArchiveFileKey, std::shared_ptr<CachedArchive>>>
      archives_;
};

}  // namespace velumbra
