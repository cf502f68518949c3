// Looking inside a packaged executable through the shell's own code: the options as the
// shell loads them, the archive's entries, one entry's bytes.
#pragma once

#include <ostream>
#include <string>

namespace velumbra::packer {

// Prints the target, the options and the entry list. Throws PackError.
void InspectPackage(const std::string& utf8_path, std::ostream& out);

// Writes one entry (looked up as the server does) to `out`. Throws PackError.
void ExtractEntry(const std::string& utf8_path, const std::string& entry_name, std::ostream& out);

}  // namespace velumbra::packer
