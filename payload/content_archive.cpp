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

#include "payload/archive_stamp.h"
#include "payload/extract_payload.h"
#include "payload/path_hash.h"
#include "payload/payload_footer.h"
#include "payload/zip_directory.h"
#include "payload/zip_error.h"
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

// Below this a copy takes less time than starting a thread for it, and the archive is in place
// when the start-up step returns, as it always was.
constexpr std::int64_t kBackgroundCopyThreshold = std::int64_t{8} << 20;

// Anything that is not a zip archive has no directory; its end is what there is to compare.
constexpr std::int64_t kTailWithoutDirectory = 64 << 10;

// The running executable, open for the whole start (and for the run when its payload is served),
// with its checked footer and its identity as opened.
struct OpenPayload {
  std::shared_ptr<const platform::FileStream> executable;
  PayloadFooter footer;
  ArchiveStamp stamp;  // the executable and the footer; the archive's part is filled later

  platform::FileWindow Window() const {
    return platform::FileWindow{executable, footer.PayloadOffset, footer.PayloadSize};
  }
};

// Others may read the executable and rename it (an online update moves the running one aside),
// but not write into it.
std::optional<OpenPayload> OpenPayloadOf(const std::string& executable_path, std::string& message) {
  try {
    auto executable = std::make_shared<platform::FileStream>(
        executable_path, platform::FileAccess::kRead, platform::FileCreation::kOpenExisting,
        platform::kShareRead | platform::kShareDelete);
    PayloadFooter footer;
    message = CheckPayloadFooter(*executable, footer);
    if (!message.empty()) return std::nullopt;
    ArchiveStamp stamp;
    stamp.executable = executable->Identity();
    stamp.footer = EncodePayloadFooter(footer);
    return OpenPayload{std::move(executable), footer, stamp};
  } catch (const std::exception& failure) {
    message = failure.what();
    return std::nullopt;
  }
}

Bytes ReadRange(platform::Stream& stream, std::int64_t offset, std::int64_t size) {
  Bytes bytes(static_cast<std::size_t>(size));
  stream.Seek(offset);
  stream.ReadExact(bytes.data(), bytes.size());
  return bytes;
}

// Where the payload's central directory starts.
std::int64_t DirectoryStart(platform::Stream& payload) {
  const std::int64_t size = payload.Size();
  try {
    const std::uint64_t start = ZipDirectoryStart(payload);
    if (start < static_cast<std::uint64_t>(size)) return static_cast<std::int64_t>(start);
  } catch (const ZipError&) {
    // not an archive: compare its end
  }
  return std::max<std::int64_t>(0, size - kTailWithoutDirectory);
}

std::optional<ArchiveStamp> ReadStamp(const std::string& stamp_path) {
  constexpr std::int64_t kLargestStamp = 4096;
  try {
    platform::FileStream file(
        stamp_path, platform::FileAccess::kRead, platform::FileCreation::kOpenExisting,
        platform::kShareRead | platform::kShareWrite | platform::kShareDelete);
    if (file.Size() > kLargestStamp) return std::nullopt;
    const Bytes bytes = platform::ReadAll(file);
    return ParseArchiveStamp(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Written whole under a temporary name beside the archive (removed by a later start when this one
// is killed meanwhile) and moved into place, so a reader never sees half a stamp. A stamp that
// cannot be written only costs the next start a copy.
void WriteStamp(const std::string& archive_path, const std::string& stamp_path,
                const ArchiveStamp& stamp) {
  const std::string temporary = TemporaryNameBeside(archive_path);
  std::error_code error;
  try {
    const std::string text = FormatArchiveStamp(stamp);
    platform::FileStream file(temporary, platform::FileAccess::kWrite,
                              platform::FileCreation::kCreateAlways, platform::kShareRead);
    file.Write(text.data(), text.size());
  } catch (const std::exception&) {
    fs::remove(PathFromUtf8(temporary), error);
    return;
  }
  fs::rename(PathFromUtf8(temporary), PathFromUtf8(stamp_path), error);
  if (error) fs::remove(PathFromUtf8(temporary), error);
}

// The stamp of the archive file in place, as it is now that it has its name. The identity is
// read from the file opened again by that name, as a later start reads it (Wine names no volume
// for a handle whose file was renamed since it was opened); when another file has taken the
// name meanwhile, nothing is stamped.
void StampFile(const OpenPayload& payload, const platform::FileStream& placed,
               const std::string& archive_path, const std::string& stamp_path) {
  if (stamp_path.empty()) return;
  try {
    ArchiveStamp stamp = payload.stamp;
    stamp.archive = OpenShared(archive_path)->Identity();
    const platform::FileIdentity held = placed.Identity();
    if (stamp.archive.file != held.file || stamp.archive.size != held.size) return;
    WriteStamp(archive_path, stamp_path, stamp);
  } catch (const std::exception&) {
    // unstamped: the next start copies
  }
}

// The archive under its name, opened, when it is this payload as an earlier start wrote and
// stamped it and nothing changed it since; null otherwise. The archive is opened first, so what
// is judged is the very file that would be served, whatever takes its name afterwards.
std::shared_ptr<const platform::FileStream> StampedArchive(const OpenPayload& payload,
                                                           const std::string& archive_path,
                                                           const std::string& stamp_path) {
  try {
    std::error_code error;
    if (stamp_path.empty() || !fs::exists(PathFromUtf8(archive_path), error)) return nullptr;
    auto archive = OpenShared(archive_path);
    ArchiveObservation seen;
    seen.now = payload.stamp;
    seen.now.archive = archive->Identity();
    seen.payload_size = payload.footer.PayloadSize;
    const std::optional<ArchiveStamp> written = ReadStamp(stamp_path);
    if (!written || *written != seen.now || seen.now.archive.size != seen.payload_size)
      return nullptr;  // decided before any directory is read
    platform::SharedFileView payload_view(payload.Window());
    platform::SharedFileView archive_view(archive);
    const std::int64_t start = DirectoryStart(payload_view);
    seen.payload_directory = ReadRange(payload_view, start, seen.payload_size - start);
    seen.archive_directory = ReadRange(archive_view, start, seen.payload_size - start);
    return IsSameArchive(written, seen) ? archive : nullptr;
  } catch (const std::exception&) {
    return nullptr;  // unreadable: replaced
  }
}

// Copies the payload beside the archive and moves it into place, unless the archive there has
// the same content already; then stamps the file in place. Returns that file, opened, or null
// with `message` set.
std::shared_ptr<const platform::FileStream> WriteArchive(const OpenPayload& payload,
                                                         const std::string& archive_path,
                                                         const std::string& stamp_path,
                                                         std::string& message,
                                                         const std::atomic<bool>* stop) {
  const std::string temporary = TemporaryNameBeside(archive_path);
  if (!CopyPayloadTo(*payload.executable, payload.footer, temporary, message, stop)) return nullptr;
  std::error_code error;
  std::shared_ptr<const platform::FileStream> fresh;
  try {
    fresh = OpenShared(temporary);  // before the name is the archive's, which others may take
    if (fs::exists(PathFromUtf8(archive_path), error)) {
      std::shared_ptr<const platform::FileStream> kept = OpenShared(archive_path);
      if (SameContent(*fresh, *kept)) {
        fresh.reset();
        fs::remove(PathFromUtf8(temporary), error);
        StampFile(payload, *kept, archive_path, stamp_path);
        return kept;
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
    return nullptr;
  }
  if (fresh) StampFile(payload, *fresh, archive_path, stamp_path);
  return fresh;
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
  KeepWindow(platform::FileWindow{std::move(file)});
}

void CopiedArchive::KeepWindow(platform::FileWindow window) {
  const std::lock_guard guard(lock_);
  window_ = std::move(window);
}

std::shared_ptr<const platform::FileStream> CopiedArchive::File() const {
  const std::lock_guard guard(lock_);
  return window_.file;
}

platform::FileWindow CopiedArchive::Window() const {
  const std::lock_guard guard(lock_);
  return window_;
}

ArchiveCopy::~ArchiveCopy() {
  stop_ = true;
  if (thread_.joinable()) thread_.join();
}

void ArchiveCopy::Start(std::function<void(const std::atomic<bool>& stop)> work) {
  Wait();
  stop_ = false;
  thread_ = std::thread([this, work = std::move(work)] { work(stop_); });
}

void ArchiveCopy::Wait() {
  if (thread_.joinable()) thread_.join();
}

bool ReplaceContentArchive(const std::string& executable_path, const std::string& archive_path,
                           std::string& message, CopiedArchive* copied,
                           const std::string& stamp_path, ArchiveCopy* background) {
  message.clear();
  RemoveAbandonedCopies(archive_path);
  if (!PayloadSourceExists(executable_path, message)) return false;
  const std::optional<OpenPayload> payload = OpenPayloadOf(executable_path, message);
  if (!payload) return false;
  if (auto kept = StampedArchive(*payload, archive_path, stamp_path)) {
    if (copied) copied->Keep(std::move(kept));
    message = kPayloadCopiedText;
    return true;
  }
  if (background && payload->footer.PayloadSize >= kBackgroundCopyThreshold) {
    if (copied) copied->KeepWindow(payload->Window());
    background->Start(
        [payload = *payload, archive_path, stamp_path](const std::atomic<bool>& stop) {
          std::string ignored;  // a copy that fails is tried again at the next start
          WriteArchive(payload, archive_path, stamp_path, ignored, &stop);
        });
    message = kPayloadCopiedText;
    return true;
  }
  auto placed = WriteArchive(*payload, archive_path, stamp_path, message, nullptr);
  if (!placed) return false;
  if (copied) copied->Keep(std::move(placed));
  return true;
}

bool ExtractUIZip(bool url_mode, const std::string& executable_path,
                  const std::string& archive_path, std::string& message, CopiedArchive* copied,
                  ArchiveCopy* background) {
  message.clear();
  if (url_mode) return false;
  try {
    std::error_code ignored;  // a folder that cannot be made fails the copy with its reason
    fs::create_directories(PathFromUtf8(archive_path).parent_path(), ignored);
    return ReplaceContentArchive(executable_path, archive_path, message, copied,
                                 ArchiveStampPathFor(archive_path), background);
  } catch (const std::exception& failure) {
    message = failure.what();
    return false;
  }
}

}  // namespace velumbra
