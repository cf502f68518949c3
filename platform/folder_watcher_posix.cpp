/*
 * Watches a folder through one nonblocking inotify descriptor that holds a watch for each folder.
 * A map from watch descriptor to folder path turns each event back into a full path. With
 * subfolders, the constructor walks the existing tree once, and every folder created or moved in
 * later gets its own watch. WaitForChanges polls for up to the limit, then drains every queued
 * event.
 */
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "platform/folder_watcher.h"

namespace velumbra::platform {
namespace {

// IN_DELETE_SELF reports removal of a watched folder itself, under that folder's path, since such
// an event carries no name.
constexpr std::uint32_t kChanges = IN_CLOSE_WRITE | IN_MODIFY | IN_CREATE | IN_DELETE |
                                   IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB | IN_DELETE_SELF;

class InotifyWatcher final : public FolderWatcher {
 public:
  InotifyWatcher(const std::string& folder, bool subfolders)
      : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), folder_(folder), subfolders_(subfolders) {
    if (fd_ < 0) throw std::runtime_error(std::string("inotify: ") + std::strerror(errno));
    if (!Watch(folder)) {
      close(fd_);
      throw std::runtime_error("cannot watch " + folder + ": " + std::strerror(errno));
    }
    if (subfolders_) WatchBelow(folder);
  }
  ~InotifyWatcher() override { close(fd_); }
  InotifyWatcher(const InotifyWatcher&) = delete;
  InotifyWatcher& operator=(const InotifyWatcher&) = delete;

  std::vector<std::string> WaitForChanges(std::chrono::milliseconds limit) override {
    std::vector<std::string> changed;
    pollfd ready{fd_, POLLIN, 0};
    // A timeout and a poll error both return an empty list.
    if (poll(&ready, 1, static_cast<int>(limit.count())) <= 0) return changed;
    alignas(inotify_event) char buffer[16 * 1024];
    while (true) {
      const ssize_t got = read(fd_, buffer, sizeof buffer);
      // The descriptor is nonblocking, so once the queue is empty read fails instead of waiting,
      // and the loop ends.
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // Each record is the fixed header followed by `len` name bytes, padding included, so this
        // steps to the next record.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        Take(*event, changed);
      }
    }
    return changed;
  }

 private:
  bool Watch(const std::string& folder) {
    const int watch = inotify_add_watch(fd_, folder.c_str(), kChanges | IN_ONLYDIR);
    if (watch < 0) return false;
    folders_[watch] = folder;
    return true;
  }

  // An error during the walk stops it quietly, and a folder whose watch fails is skipped, since
  // Watch's result is ignored here.
  void WatchBelow(const std::string& folder) {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (it->is_directory(error)) Watch(it->path().string());
    }
  }

  void Take(const inotify_event& event, std::vector<std::string>& changed) {
    // More changes came than the kernel's queue holds: some are lost, so "something in the
    // folder", as the Windows watcher says when its buffer overflows.
    if ((event.mask & IN_Q_OVERFLOW) != 0) {
      changed.push_back(folder_);
      return;
    }
    const auto folder = folders_.find(event.wd);
    if (folder == folders_.end()) return;
    // IN_IGNORED arrives when a watch ends. Dropping the entry keeps the old path from being used
    // if the kernel reuses that descriptor number.
    if ((event.mask & IN_IGNORED) != 0) {
      folders_.erase(folder);
      return;
    }
    // For example, folder "/d" and name "a.txt" give "/d/a.txt"; an event on the folder itself has
    // no name and gives "/d".
    const std::string path = event.len > 0 ? folder->second + "/" + event.name : folder->second;
    changed.push_back(path);
    // A folder made (or moved in) after the start is watched too, with what it holds already.
    if (subfolders_ && (event.mask & IN_ISDIR) != 0 &&
        (event.mask & (IN_CREATE | IN_MOVED_TO)) != 0 && Watch(path)) {
      WatchBelow(path);
    }
  }

  int fd_;
  std::string folder_;
  bool subfolders_;
  // Maps each inotify watch descriptor to the folder path it was added with.
  std::map<int, std::string> folders_;
};

}  // namespace

std::unique_ptr<FolderWatcher> WatchFolder(const std::string& folder, bool subfolders) {
  return std::make_unique<InotifyWatcher>(folder, subfolders);
}

}  // namespace velumbra::platform
