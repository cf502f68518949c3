// Adds resources to a Linux shell image in place: the build gives the shell (and the test
// program) their own resources this way, as windres does for the Windows build.
#pragma once

#include <string>
#include <vector>

#include "payload/resource_block.h"
#include "tools/packer/version_resource.h"

namespace velumbra::packer {

// Throws PackError; refuses Windows images (their resources come from the resource compiler)
// and packaged executables.
void AddResourcesToImage(const std::string& utf8_path, const std::vector<ResourceEntry>& entries);

struct WindowsVersionChange {
  // The version texts left as they were because the new text is longer than the room the
  // build gave them (see RewriteVersionInfo).
  std::vector<std::string> kept_texts;
  // The file was signed; its signature, which the change breaks, was taken out.
  bool signature_removed = false;
};

// Sets the file version of a Windows shell (not yet packaged) in place; the file keeps its
// size unless a signature is taken out.
WindowsVersionChange SetWindowsFileVersion(const std::string& utf8_path,
                                           const FileVersion& version);

bool IsWindowsImage(const std::string& utf8_path);

}  // namespace velumbra::packer
