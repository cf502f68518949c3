#include "payload/content_archive.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

#include "payload/extract_payload.h"
#include "payload/path_hash.h"
#include "platform/process_liveness.h"
#include "platform/utf8_path.h"

namespace velumbra {
namespace {

namespace fs = std::filesystem;
using platform::PathFromUtf8;
using platform::PathToUtf8;

std::string Join(const std::string& folder, const std::string& name) {
  return PathToUtf8(PathFromUtf8(folder) / PathFromUtf8(name));
}

// The writer's process id is part of the name, so a later start can tell a copy that a killed
// start-up left behind from one that a running process is still writing.
std::string TemporaryNameBeside(const std::string& path) {
  static thread_local std::mt19937_64 generator{std::random_device{}()};
  return path + "." + std::to_string(platform::CurrentProcessId()) + "." +
         std::to_string(generator()) + ".tmp";
}

bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The writer's process id of a temporary copy of the archive named `archive_name`, or nullopt
// for any other file.
std::optional<std::uint32_t> TemporaryCopyWriter(std::string_view name,
                                                 std::string_view archive_name) {
  constexpr std::string_view kSuffix = ".tmp";
  if (name.size() <= archive_name.size() + 1 + kSuffix.size() ||
      name.substr(0, archive_name.size()) != archive_name || name[archive_name.size()] != '.' ||
      name.substr(name.size() - kSuffix.size()) != kSuffix) {
    return std::nullopt;
  }
  const std::string_view middle =
      name.substr(archive_name.size() + 1, name.size() - archive_name.size() - 1 - kSuffix.size());
  const auto dot = middle.find('.');
  if (dot == std::string_view::npos || !AllDigits(middle.substr(0, dot)) ||
      !AllDigits(middle.substr(dot + 1)) || dot > 10) {
    return std::nullopt;
  }
  const std::uint64_t pid = std::stoull(std::string(middle.substr(0, dot)));
  if (pid > UINT32_MAX) return std::nullopt;
  return static_cast<std::uint32_t>(pid);
}

// Removes the temporary copies of this archive whose writer no longer runs.
void RemoveAbandonedCopies(const std::string& archive_path) {
  const fs::path archive = PathFromUtf8(archive_path);
  const std::string archive_name = PathToUtf8(archive.filename());
  const std::uint32_t self = platform::CurrentProcessId();
  std::error_code error;
  for (fs::directory_iterator it(archive.parent_path(), error), end; !error && it != end;
       it.increment(error)) {
    const auto writer = TemporaryCopyWriter(PathToUtf8(it->path().filename()), archive_name);
    if (!writer || *writer == self || platform::IsProcessRunning(*writer)) continue;
    std::error_code ignored;  // one that cannot go now is tried again at the next start
    fs::remove(it->path(), ignored);
  }
}

// Full sharing, as the server opens it: the file may be renamed and replaced while held.
std::shared_ptr<const platform::FileStream> OpenShared(const std::string& path) {
  constexpr unsigned kShare = platform::kShareRead | platform::kShareWrite | platform::kShareDelete;
  return std::make_shared<const platform::FileStream>(
      path, platform::FileAccess::kRead, platform::FileCreation::kOpenExisting, kShare);
}

bool SameContent(const platform::FileStream& first, const platform::FileStream& second) {
  if (first.Size() != second.Size()) return false;
  std::vector<std::uint8_t> left(kPayloadCopyChunk), right(kPayloadCopyChunk);
  std::int64_t at = 0;
  for (;;) {
    const std::size_t got = first.ReadAt(at, left.data(), left.size());
    if (got == 0) return true;
    if (second.ReadAt(at, right.data(), got) != got ||
        std::memcmp(left.data(), right.data(), got) != 0)
      return false;
    at += static_cast<std::int64_t>(got);
  }
}

// Windows refuses to rename over a file that a running shell holds open, yet lets the open
// file itself be renamed: the old archive moves aside under a temporary name (its holder
// keeps reading it; a later start removes it) and the new one takes the name.
void MoveAsideAndRename(const std::string& temporary, const std::string& archive_path,
                        std::error_code& error) {
  const std::string aside = TemporaryNameBeside(archive_path);
  std::error_code moved;
  fs::rename(PathFromUtf8(archive_path), PathFromUtf8(aside), moved);
  if (moved) return;
  fs::rename(PathFromUtf8(temporary), PathFromUtf8(archive_path), error);
  if (error) {
    std::error_code ignored;
    fs::rename(PathFromUtf8(aside), PathFromUtf8(archive_path), ignored);
  }
}

}  // namespace

std::string ExecutableFolderText(const std::string& executable_path) {
  const auto separator =
      executable_path.find_last_of(static_cast<char>(fs::path::preferred_separator));
  if (separator == std::string::npos) return {};
  return executable_path.substr(0, separator + 1);
}

std::string AppDataFolderFor(const std::string& appdata_root, const std::string& executable_path) {
  return Join(appdata_root, PathHash(ExecutableFolderText(executable_path)));
}

std::string ContentArchivePathFor(const std::string& data_folder) {
  return Join(Join(data_folder, "temp"), "UI.zip");
}

void CopiedArchive::Keep(std::shared_ptr<const platform::FileStream> file) {
  const std::lock_guard guard(lock_);
  file_ = std::move(file);
}

std::shared_ptr<const platform::FileStream> CopiedArchive::File() const {
  const std::lock_guard guard(lock_);
  return file_;
}

bool ReplaceContentArchive(const std::string& executable_path, const std::string& archive_path,
                           std::string& message, CopiedArchive* copied) {
  RemoveAbandonedCopies(archive_path);
  const std::string temporary = TemporaryNameBeside(archive_path);
  if (!ExtractPayload(executable_path, temporary, message)) return false;
  std::error_code error;
  std::shared_ptr<const platform::FileStream> fresh;
  try {
    fresh = OpenShared(temporary);  // before the name is the archive's, which others may take
    if (fs::exists(PathFromUtf8(archive_path), error)) {
      std::shared_ptr<const platform::FileStream> kept = OpenShared(archive_path);
      if (SameContent(*fresh, *kept)) {
        fresh.reset();
        fs::remove(PathFromUtf8(temporary), error);
        if (copied) copied->Keep(std::move(kept));
        return true;
      }
    }
  } catch (const std::exception&) {
    // Unreadable old archive: replace it.
  }
  fs::rename(PathFromUtf8(temporary), PathFromUtf8(archive_path), error);
  if (error) MoveAsideAndRename(temporary, archive_path, error);
  if (error) {
    message = error.message();
    fresh.reset();
    fs::remove(PathFromUtf8(temporary), error);
    return false;
  }
  if (copied && fresh) copied->Keep(std::move(fresh));
  return true;
}

bool ExtractUIZip(bool url_mode, const std::string& executable_path,
                  const std::string& archive_path, std::string& message, CopiedArchive* copied) {
  message.clear();
  if (url_mode) return false;
  try {
    std::error_code ignored;  // a folder that cannot be made fails the copy with its reason
    fs::create_directories(PathFromUtf8(archive_path).parent_path(), ignored);
    return ReplaceContentArchive(executable_path, archive_path, message, copied);
  } catch (const std::exception& failure) {
    message = failure.what();
    return false;
  }
}

}  // namespace velumbra
