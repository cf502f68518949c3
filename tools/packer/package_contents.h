// Looking inside a packaged executable through the shell's own code: the options as the
// shell loads them, the archive's entries, one entry's bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace velumbra::packer {

// Prints the target, the options and the entry list. Throws PackError.
void InspectPackage(const std::string& utf8_path, std::ostream& out);

// Which plain bytes of an entry to write: from `first` on, at most `length` of them (all the
// rest when absent).
struct EntrySlice {
  std::uint64_t first = 0;
  std::optional<std::uint64_t> length;
};

// Writes one entry (looked up as the server does), or a slice of it, to `out`, streaming it
// in bounded pieces whatever its size. A slice that reaches the entry's end has the entry's
// CRC-32 checked. Throws PackError.
void ExtractEntry(const std::string& utf8_path, const std::string& entry_name, std::ostream& out,
                  const EntrySlice& slice = {});

}  // namespace velumbra::packer
