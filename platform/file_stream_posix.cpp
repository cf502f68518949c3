// POSIX files with the Windows sharing rules kept through flock: a writer that does not let
// others write holds an exclusive lock, a reader that does not let others write holds a
// shared one. Tools that take no lock (cat, cp) are unaffected, as readers are on Windows.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/file_stream.h"

namespace velumbra::platform {
namespace {

[[noreturn]] void ThrowErrno(const std::string& what) {
  throw FileError(what + ": " + std::strerror(errno));
}

int OpenFlags(FileAccess access, FileCreation creation) {
  int flags = O_CLOEXEC;
  switch (access) {
    case FileAccess::kRead:
      flags |= O_RDONLY;
      break;
    case FileAccess::kWrite:
      flags |= O_WRONLY;
      break;
    case FileAccess::kReadWrite:
      flags |= O_RDWR;
      break;
  }
  switch (creation) {
    case FileCreation::kOpenExisting:
      break;
    case FileCreation::kOpenAlways:
    case FileCreation::kCreateAlways:  // truncated after locking
      flags |= O_CREAT;
      break;
    case FileCreation::kCreateNew:
      flags |= O_CREAT | O_EXCL;
      break;
  }
  return flags;
}

int LockFor(FileAccess access, unsigned share) {
  if (share & kShareWrite) return 0;
  return access == FileAccess::kRead ? LOCK_SH : LOCK_EX;
}

}  // namespace

FileStream::FileStream(const std::string& utf8_path, FileAccess access, FileCreation creation,
                       unsigned share) {
  const int fd = ::open(utf8_path.c_str(), OpenFlags(access, creation), 0644);
  if (fd < 0) ThrowErrno(utf8_path);
  handle_ = fd;
  if (const int lock = LockFor(access, share); lock != 0 && ::flock(fd, lock | LOCK_NB) != 0) {
    const int error = errno;
    Close();
    errno = error == EWOULDBLOCK ? EBUSY : error;
    ThrowErrno(utf8_path);
  }
  // A file that is empty already (a new one) is not truncated: ext4 takes a truncation to zero
  // as a file being replaced and writes its data back when it is closed, which would make
  // every new file's close wait for its whole content.
  struct stat status {};
  const bool empty = ::fstat(fd, &status) == 0 && status.st_size == 0;
  if (creation == FileCreation::kCreateAlways && !empty && ::ftruncate(fd, 0) != 0) {
    const int error = errno;
    Close();
    errno = error;
    ThrowErrno(utf8_path);
  }
}

void FileStream::MakeExecutable() {
  struct stat status {};
  if (::fstat(static_cast<int>(handle_), &status) != 0) ThrowErrno("stat");
  mode_t mode = status.st_mode & 07777;
  if (mode & S_IRUSR) mode |= S_IXUSR;
  if (mode & S_IRGRP) mode |= S_IXGRP;
  if (mode & S_IROTH) mode |= S_IXOTH;
  if (::fchmod(static_cast<int>(handle_), mode) != 0) ThrowErrno("chmod");
}

void FileStream::Close() {
  if (handle_ >= 0) ::close(static_cast<int>(std::exchange(handle_, -1)));
}

std::size_t FileStream::Read(void* buffer, std::size_t size) {
  for (;;) {
    const ssize_t got = ::read(static_cast<int>(handle_), buffer, size);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) ThrowErrno("read");
  }
}

std::size_t FileStream::ReadAt(std::int64_t offset, void* buffer, std::size_t size) const {
  for (;;) {
    const ssize_t got = ::pread(static_cast<int>(handle_), buffer, size, offset);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) ThrowErrno("read");
  }
}

void FileStream::CopyRangeTo(std::int64_t offset, std::int64_t size,
                             FileStream& destination) const {
  const int from = static_cast<int>(handle_);
  const int to = static_cast<int>(destination.handle_);
  auto at = static_cast<off_t>(offset);
  // copy_file_range copies inside the kernel (or shares extents); file systems and kernels
  // that cannot do it between these two files refuse at once, and the copy goes through a
  // buffer instead.
  bool in_kernel = true;
  while (size > 0 && in_kernel) {
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(size, 1 << 30));
    const ssize_t put = ::copy_file_range(from, &at, to, nullptr, wanted, 0);
    if (put > 0) {
      size -= put;
    } else if (put == 0) {
      throw FileError("read: the file ends early");
    } else if (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL ||
               errno == EBADF) {
      in_kernel = false;
    } else if (errno != EINTR) {
      ThrowErrno("copy");
    }
  }
  std::vector<std::uint8_t> buffer(size > 0 ? std::size_t{1} << 20 : 0);
  while (size > 0) {
    const auto wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(size, static_cast<std::int64_t>(buffer.size())));
    const std::size_t got = ReadAt(at, buffer.data(), wanted);
    if (got == 0) throw FileError("read: the file ends early");
    destination.Write(buffer.data(), got);
    at += static_cast<off_t>(got);
    size -= static_cast<std::int64_t>(got);
  }
}

void FileStream::Write(const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  while (size > 0) {
    const ssize_t put = ::write(static_cast<int>(handle_), bytes, size);
    if (put < 0) {
      if (errno == EINTR) continue;
      ThrowErrno("write");
    }
    bytes += put;
    size -= static_cast<std::size_t>(put);
  }
}

void FileStream::Seek(std::int64_t position) {
  if (::lseek(static_cast<int>(handle_), position, SEEK_SET) < 0) ThrowErrno("seek");
}

std::int64_t FileStream::Position() const {
  const off_t position = ::lseek(static_cast<int>(handle_), 0, SEEK_CUR);
  if (position < 0) ThrowErrno("seek");
  return position;
}

std::int64_t FileStream::Size() const {
  struct stat info {};
  if (::fstat(static_cast<int>(handle_), &info) != 0) ThrowErrno("stat");
  return info.st_size;
}

FileIdentity FileStream::Identity() const {
  struct stat info {};
  if (::fstat(static_cast<int>(handle_), &info) != 0) ThrowErrno("stat");
  constexpr std::int64_t kNanoseconds = 1000000000;
  return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                      static_cast<std::uint64_t>(info.st_ino), info.st_size,
                      info.st_mtim.tv_sec * kNanoseconds + info.st_mtim.tv_nsec,
                      info.st_ctim.tv_sec * kNanoseconds + info.st_ctim.tv_nsec};
}

}  // namespace velumbra::platform
