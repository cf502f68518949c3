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

// Links are followed while they stay inside the folder. Throws PackError when the folder is
// missing or holds no file, and, naming the link, for a link that leads out of the folder or
// into a loop. What cannot be content (FIFOs, sockets, devices, dangling links) is left out,
// one line about each in `skipped` when given.
std::vector<ContentFile> ListContentFolder(const std::string& utf8_folder,
                                           std::vector<std::string>* skipped = nullptr);

}  // namespace velumbra::packer
