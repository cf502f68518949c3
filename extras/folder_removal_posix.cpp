#include <sys/stat.h>

#include "extras/folder_removal.h"

namespace velumbra::folder_removal {

bool IsFolderToEnter(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A file's own mode does not matter to its deletion, its folder's does: a folder without the
// owner's write or search permission keeps its entries, one without read cannot be listed.
void MakeRemovable(const std::filesystem::path& path, bool is_folder) {
  if (!is_folder) return;
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
  if ((info.st_mode & S_IRWXU) != S_IRWXU) ::chmod(path.c_str(), info.st_mode | S_IRWXU);
}

}  // namespace velumbra::folder_removal
