// The web content to pack: every regular file below a folder, named as the server will ask
// for it (relative path, "/" between folders), in a stable order.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velumbra::packer {

struct ContentFile {
  std::string entry_name;  // UTF-8
  std::filesystem::path path;
  std::uint64_t size = 0;
};

// Throws PackError when the folder is missing or holds no file.
std::vector<ContentFile> ListContentFolder(const std::string& utf8_folder);

}  // namespace velumbra::packer
