// The content archive on disk: where it lives per installation, and copying it out of the
// running executable at start-up.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/file_stream.h"

namespace velumbra {

// The archive this start-up copied out, handed from the copy to the server that serves it:
// opened before it took its name, so another application that shares the data folder and
// replaces the archive in between never changes what this one serves.
class CopiedArchive {
 public:
  void Keep(std::shared_ptr<const platform::FileStream> file);
  std::shared_ptr<const platform::FileStream> File() const;  // null until kept

 private:
  mutable std::mutex lock_;
  std::shared_ptr<const platform::FileStream> file_;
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
bool ReplaceContentArchive(const std::string& executable_path, const std::string& archive_path,
                           std::string& message, CopiedArchive* copied = nullptr);

// Start-up step: in content mode copies the running executable's payload to the archive,
// creating the archive's folders. Returns false with an empty message in URL mode. Never
// throws.
bool ExtractUIZip(bool url_mode, const std::string& executable_path,
                  const std::string& archive_path, std::string& message,
                  CopiedArchive* copied = nullptr);

}  // namespace velumbra
