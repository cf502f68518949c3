// The content archive on disk: where it lives per installation, and copying it out of the
// running executable at start-up.
#pragma once

#include <string>

namespace velumbra {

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
bool ReplaceContentArchive(const std::string& executable_path, const std::string& archive_path,
                           std::string& message);

// Start-up step: in content mode copies the running executable's payload to the archive,
// creating the archive's folders. Returns false with an empty message in URL mode. Never
// throws.
bool ExtractUIZip(bool url_mode, const std::string& executable_path,
                  const std::string& archive_path, std::string& message);

}  // namespace velumbra
