#include <windows.h>

#include "extras/folder_removal.h"

namespace velumbra::folder_removal {

// A junction or symbolic link to a folder is a reparse point: deleting it removes the link,
// walking into it would delete what it points to.
bool IsFolderToEnter(const std::filesystem::path& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
         (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0;
}

// Read-only, hidden and system files refuse deletion; normal attributes take those marks off.
void MakeRemovable(const std::filesystem::path& path, bool) {
  ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace velumbra::folder_removal
