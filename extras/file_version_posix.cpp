#include <exception>
#include <optional>

#include "extras/file_version.h"
#include "payload/resource_block.h"

namespace velumbra {

std::string GetFileVersionString(const std::string& FileName) {
  std::optional<Bytes> version_info;
  try {
    version_info = FindResourceInImageFile(FileName, kResourceTypeVersion, "VS_VERSION_INFO");
  } catch (const std::exception&) {
    return {};  // unreadable or malformed: no version to tell
  }
  return version_info ? VersionTextFromVersionInfo(*version_info) : std::string();
}

}  // namespace velumbra
