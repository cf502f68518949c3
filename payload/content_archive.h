// The content archive on disk: where it lives per installation, and copying it out of the
// running executable at start-up.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/file_stream.h"

namespace velumbra {

// The archive this start-up copied out, handed from the copy to the server that serves it:
// opened before it took its name, so another application that shares the data folder and
// replaces the archive in between never changes what this one serves. While the archive is
// still being written, the payload inside the open executable, which no one changes while the
// program runs, stands in for it: the same bytes.
class CopiedArchive {
 public:
  void Keep(std::shared_ptr<const platform::FileStream> file);  // the whole file
  void KeepWindow(platform::FileWindow window);
  std::shared_ptr<const platform::FileStream> File() const;  // null until kept
  platform::FileWindow Window() const;                       // empty until kept

 private:
  mutable std::mutex lock_;
  platform::FileWindow window_;
};

// The archive being written on a thread of its own while the start goes on and the server
// serves the executable's payload. Its end (destruction) stops an unfinished copy at its next
// piece and waits for it; the partial file goes and no stamp is written, so the next start
// copies again.
class ArchiveCopy {
 public:
  ArchiveCopy() = default;
  ArchiveCopy(const ArchiveCopy&) = delete;
  ArchiveCopy& operator=(const ArchiveCopy&) = delete;
  ~ArchiveCopy();

  void Start(std::function<void(const std::atomic<bool>& stop)> work);
  // Waits until the copy has ended by itself.
  void Wait();

 private:
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Folder text of an executable path: everything up to and including its last separator.
std::string ExecutableFolderText(const std::string& executable_path);

// "APPDATA" + separator + PathHash of the executable's folder text, for explicit inputs.
std::string AppDataFolderFor(const std::string& appdata_root, const std::string& executable_path);

// The archive the server reads: the per-installation data folder + "temp" + "UI.zip".
std::string ContentArchivePathFor(const std::string& data_folder);

// Copies the payload of `executable_path` to `archive_path`. The copy is written beside the
// archive and moved into place, so a second running copy that serves the old archive never
// reads a half-written file; an identical archive is left as it is. Temporary copies that
// killed start-ups left behind are removed first; those of running processes are kept.
// `copied`, when given, keeps the archive file as this call left it, opened.
// With a `stamp_path`, an archive that an earlier start wrote from this very executable and
// stamped there, unchanged since (see IsSameArchive), is used as it is without a copy, and the
// stamp is written anew once the archive is in place.
// With `background`, a copy of a large payload runs there and `copied` keeps the executable's
// payload meanwhile; the call returns at once.
bool ReplaceContentArchive(const std::string& executable_path, const std::string& archive_path,
                           std::string& message, CopiedArchive* copied = nullptr,
                           const std::string& stamp_path = {}, ArchiveCopy* background = nullptr);

// Start-up step: in content mode copies the running executable's payload to the archive,
// creating the archive's folders, unless the archive is the one stamped in the data folder
// (ArchiveStampPathFor); on `background`, when given, serving the payload meanwhile.
// Returns false with an empty message in URL mode. Never throws.
bool ExtractUIZip(bool url_mode, const std::string& executable_path,
                  const std::string& archive_path, std::string& message,
                  CopiedArchive* copied = nullptr, ArchiveCopy* background = nullptr);

}  // namespace velumbra
