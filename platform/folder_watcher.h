// Changes of the files in a folder, as the system reports them (inotify on Linux,
// ReadDirectoryChangesW on Windows).
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace velumbra::platform {

class FolderWatcher {
 public:
  virtual ~FolderWatcher() = default;
  // Full paths (UTF-8) of what was written, made, removed or renamed since the last call;
  // waits for at most `limit` when nothing has changed yet. A path may come more than once.
  virtual std::vector<std::string> WaitForChanges(std::chrono::milliseconds limit) = 0;
};

// Watches `folder`, and with `subfolders` every folder below it (also those made later).
// Throws std::runtime_error when the folder cannot be watched.
std::unique_ptr<FolderWatcher> WatchFolder(const std::string& folder, bool subfolders);

}  // namespace velumbra::platform
