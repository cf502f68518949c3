// `velumbra-pack init FOLDER`: a starter app that `pack` accepts as it is.
#pragma once

#include <string>

namespace velumbra::packer {

// Writes FOLDER/content (a page showing the host object, a module script), FOLDER/options.json
// naming FOLDER/options.schema.json, and FOLDER/README.md. Creates FOLDER when missing;
// throws PackError when it is not an empty folder.
void WriteStarterApp(const std::string& folder);

}  // namespace velumbra::packer
