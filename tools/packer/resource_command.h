// Adds resources to a Linux shell image in place: the build gives the shell (and the test
// program) their own resources this way, as windres does for the Windows build.
#pragma once

#include <string>
#include <vector>

#include "payload/resource_block.h"

namespace velumbra::packer {

// Throws PackError; refuses Windows images (their resources come from the resource compiler)
// and packaged executables.
void AddResourcesToImage(const std::string& utf8_path, const std::vector<ResourceEntry>& entries);

}  // namespace velumbra::packer
