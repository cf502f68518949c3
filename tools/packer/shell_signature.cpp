#include "tools/packer/shell_signature.h"

#include <algorithm>

#include "payload/pe_certificate_table.h"

namespace velumbra::packer {

bool RemoveCertificateTable(Bytes& image) {
  platform::MemoryStream stream(image);
  const auto directory = ReadCertificateDirectory(stream);
  if (!directory || (directory->table_offset == 0 && directory->table_size == 0)) return false;
  if (IsTrailingCertificateTable(*directory, stream.Size())) {
    image.resize(directory->table_offset);
  }
  const auto entry = image.begin() + static_cast<std::ptrdiff_t>(directory->entry_offset);
  std::fill(entry, entry + 8, std::uint8_t{0});
  return true;
}

std::string RemovedSignatureNote(const std::string& utf8_path) {
  return "removed the code signature of " + utf8_path +
         ": it no longer matches the changed file; sign the package after packing";
}

}  // namespace velumbra::packer
