#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/instance_slot.h"

// The segment lives in POSIX shared memory. Every holder keeps a shared flock on it; the
// kernel drops the locks of processes that end in any way, so whoever gets the lock
// exclusively knows it is alone: on open that means the content is stale and is cleared,
// on close that the segment can be removed, as a Windows section would disappear.

namespace velumbra::platform {

namespace {

constexpr int kMaxOpenAttempts = 100;

// Characters a shared-memory name cannot hold become '_'; a hash of the original text then
// keeps names apart that differ only there ("a b" and "a_b").
std::string SharedMemoryName(const std::string& name) {
  std::string result = "/";
  bool replaced = false;
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (const char c : name) {
    hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                         (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-';
    result += allowed ? c : '_';
    replaced = replaced || !allowed;
  }
  if (replaced) {
    char suffix[10];
    std::snprintf(suffix, sizeof(suffix), "-%08x", hash);
    result += suffix;
  }
  return result;
}

int LockRetryingOnSignal(int fd, int operation) {
  int result;
  do {
    result = ::flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

// A holder closing at the same moment may have removed the name after we opened it; the
// descriptor then names a segment nobody else will find.
bool StillNamedBy(int fd, const std::string& shm_name) {
  const int check = ::shm_open(shm_name.c_str(), O_RDWR, 0);
  if (check < 0) return false;
  struct stat ours {
  }, named{};
  const bool same = ::fstat(fd, &ours) == 0 && ::fstat(check, &named) == 0 &&
                    ours.st_dev == named.st_dev && ours.st_ino == named.st_ino;
  ::close(check);
  return same;
}

// Opens the segment with a shared lock held; -1 on failure. `alone` tells whether no other
// holder existed.
int OpenLockedSegment(const std::string& shm_name, bool& alone) {
  for (int attempt = 0; attempt < kMaxOpenAttempts; ++attempt) {
    const int fd = ::shm_open(shm_name.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0) return -1;
    alone = LockRetryingOnSignal(fd, LOCK_EX | LOCK_NB) == 0;
    if (alone) {
      // Clear what a holder that was killed left behind (a new segment is empty anyway).
      if (::ftruncate(fd, 0) != 0 || ::ftruncate(fd, sizeof(std::uint32_t)) != 0) {
        ::close(fd);
        return -1;
      }
    }
    if (LockRetryingOnSignal(fd, LOCK_SH) == 0 && StillNamedBy(fd, shm_name)) return fd;
    ::close(fd);
  }
  return -1;
}

}  // namespace

struct InstanceSlot::SystemHandles {
  std::string shm_name;
  int fd = -1;
};

InstanceSlot::InstanceSlot(const std::string& name) : handles_(std::make_unique<SystemHandles>()) {
  handles_->shm_name = SharedMemoryName(name);
  bool alone = false;
  const int fd = OpenLockedSegment(handles_->shm_name, alone);
  if (fd < 0) return;
  struct stat info {};
  // Holders only take their shared lock after sizing, so a short segment is never in use.
  if (::fstat(fd, &info) != 0 || (info.st_size < static_cast<off_t>(sizeof(std::uint32_t)) &&
                                  ::ftruncate(fd, sizeof(std::uint32_t)) != 0)) {
    ::close(fd);
    return;
  }
  void* view = ::mmap(nullptr, sizeof(std::uint32_t), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (view == MAP_FAILED) {
    ::close(fd);
    return;
  }
  handles_->fd = fd;
  cell_ = static_cast<std::uint32_t*>(view);
}

InstanceSlot::~InstanceSlot() {
  if (cell_ != nullptr) ::munmap(cell_, sizeof(std::uint32_t));
  if (handles_->fd < 0) return;
  if (LockRetryingOnSignal(handles_->fd, LOCK_EX | LOCK_NB) == 0) {
    ::shm_unlink(handles_->shm_name.c_str());
  }
  ::close(handles_->fd);
}

}  // namespace velumbra::platform
