#include "tools/packer/content_folder.h"

#include <algorithm>

#include "platform/utf8_path.h"
#include "tools/packer/pack_errors.h"

namespace velumbra::packer {

std::vector<ContentFile> ListContentFolder(const std::string& utf8_folder) {
  namespace fs = std::filesystem;
  const fs::path root = platform::PathFromUtf8(utf8_folder);
  std::error_code error;
  if (!fs::is_directory(root, error)) throw PackError("content folder not found: " + utf8_folder);

  std::vector<ContentFile> files;
  for (auto it = fs::recursive_directory_iterator(root, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const fs::path relative = it->path().lexically_relative(root);
    files.push_back({platform::PathToUtf8(relative.generic_u8string()), it->path(),
                     static_cast<std::uint64_t>(it->file_size(error))});
  }
  if (error) throw PackError("cannot read content folder " + utf8_folder + ": " + error.message());
  if (files.empty()) throw PackError("content folder holds no file: " + utf8_folder);
  std::sort(files.begin(), files.end(),
            [](const ContentFile& a, const ContentFile& b) { return a.entry_name < b.entry_name; });
  return files;
}

}  // namespace velumbra::packer
