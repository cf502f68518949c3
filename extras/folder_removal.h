// Deleting a folder tree as far as it goes: an entry that cannot be deleted (a file an engine
// process still holds) does not keep the rest from going.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace velumbra {

// Deletes `folder` with everything in it, depth-first. Read-only marks are no obstacle: on
// Windows every file and folder is set to normal attributes first; on Linux a folder gets its
// owner's read, write and search permission so its entries can go. Links are deleted, never
// followed. Returns what could not be deleted (the deepest entries first, then the folders
// they kept); empty when the whole tree, or a folder that never existed, is gone.
std::vector<std::filesystem::path> RemoveFolderTree(const std::filesystem::path& folder);

// A log line's account of what stayed: the count, then the first few paths.
std::string RemainsText(const std::vector<std::filesystem::path>& remains);

// What the per-target part does to an entry before it is deleted.
namespace folder_removal {

// True for a folder to walk into: a real directory, not a link to one (nor, on Windows, a
// junction or other reparse point).
bool IsFolderToEnter(const std::filesystem::path& path);

// Clears what would keep `path` from being deleted, or a folder's entries from being listed
// and deleted. Failures are left for the deletion to report.
void MakeRemovable(const std::filesystem::path& path, bool is_folder);

}  // namespace folder_removal

}  // namespace velumbra
