#include "extras/folder_removal.h"

#include <algorithm>
#include <system_error>

#include "platform/utf8_path.h"

namespace velumbra {

namespace {

using Remains = std::vector<std::filesystem::path>;

void RemoveEntry(const std::filesystem::path& path, Remains& remains);

// The folder's entries first, then the folder; one entry that stays keeps only its folders.
void RemoveFolder(const std::filesystem::path& folder, Remains& remains) {
  folder_removal::MakeRemovable(folder, true);
  std::error_code error;
  std::vector<std::filesystem::path> entries;
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    entries.push_back(it->path());
  }
  // A listing cut short leaves its entries to the removal of the folder below, which then
  // fails and reports the folder.
  for (const auto& entry : entries) RemoveEntry(entry, remains);
  if (!std::filesystem::remove(folder, error) || error) remains.push_back(folder);
}

void RemoveEntry(const std::filesystem::path& path, Remains& remains) {
  if (folder_removal::IsFolderToEnter(path)) {
    RemoveFolder(path, remains);
    return;
  }
  folder_removal::MakeRemovable(path, false);
  std::error_code error;
  if (!std::filesystem::remove(path, error) || error) remains.push_back(path);
}

}  // namespace

std::vector<std::filesystem::path> RemoveFolderTree(const std::filesystem::path& folder) {
  Remains remains;
  std::error_code error;
  const auto status = std::filesystem::symlink_status(folder, error);
  if (error || !std::filesystem::exists(status)) return remains;
  RemoveEntry(folder, remains);
  return remains;
}

std::string RemainsText(const std::vector<std::filesystem::path>& remains) {
  constexpr std::size_t kPathsNamed = 5;
  std::string text = std::to_string(remains.size()) + (remains.size() == 1 ? " entry" : " entries");
  const std::size_t named = std::min(remains.size(), kPathsNamed);
  for (std::size_t index = 0; index < named; ++index) {
    text += (index == 0 ? ": " : ", ") + platform::PathToUtf8(remains[index]);
  }
  if (named < remains.size()) text += ", ...";
  return text;
}

}  // namespace velumbra
