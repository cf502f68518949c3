// A file opened with Windows-style sharing rules. On Linux the rules are kept with
// advisory locks (flock), so two processes of the shell see the same conflicts as on Windows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/stream.h"

namespace velumbra::platform {

// Raised for every failed file operation; what() is the system's own error text.
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class FileAccess { kRead, kWrite, kReadWrite };

// What tells one file from another and a file from its earlier self: the volume and the file's
// number there, its size, and the times of its last content change and of its last change of
// any kind (content, name, attributes). The last one a program cannot set back on Linux.
struct FileIdentity {
  std::uint64_t volume = 0;
  std::uint64_t file = 0;
  std::int64_t size = 0;
  std::int64_t modified = 0;  // in the system's own units
  std::int64_t changed = 0;

  bool operator==(const FileIdentity&) const = default;
};

enum class FileCreation {
  kOpenExisting,  // fails when the file is missing
  kOpenAlways,    // opens, or creates when missing; content kept
  kCreateAlways,  // creates, or truncates an existing file
  kCreateNew,     // creates; fails when the name exists, as a link (even a dangling one) too
};

// What other openers may do while this stream is open.
enum FileShare : unsigned {
  kShareNone = 0,
  kShareRead = 1,
  kShareWrite = 2,
  kShareDelete = 4,  // others may delete or replace the name (rename over it)
};

class FileStream : public Stream {
 public:
  FileStream() = default;
  // Throws FileError.
  FileStream(const std::string& utf8_path, FileAccess access, FileCreation creation,
             unsigned share);
  FileStream(FileStream&& other) noexcept;
  FileStream& operator=(FileStream&& other) noexcept;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;
  ~FileStream() override;

  bool IsOpen() const;
  void Close();
  // Lets everyone who may read the file run it (Linux: on this open file, never through its
  // name; Windows: nothing to do). Throws FileError.
  void MakeExecutable();

  // All of these throw FileError on failure.
  std::size_t Read(void* buffer, std::size_t size) override;
  void Write(const void* data, std::size_t size) override;
  void Seek(std::int64_t position) override;
  std::int64_t Position() const override;
  std::int64_t Size() const override;
  // Reads at `offset` without depending on the stream's position, so several threads may
  // read one open file side by side (on Windows the position moves; users of ReadAt ignore it).
  // Throws FileError.
  std::size_t ReadAt(std::int64_t offset, void* buffer, std::size_t size) const;
  // Copies `size` bytes from `offset` of this file to `destination` at its position, the
  // quickest way the system offers (in the kernel where it can). Throws FileError, also when
  // this file ends before the last byte.
  void CopyRangeTo(std::int64_t offset, std::int64_t size, FileStream& destination) const;
  // The open file's identity as it is now. Throws FileError.
  FileIdentity Identity() const;

 private:
  std::intptr_t handle_ = -1;  // file descriptor or HANDLE
};

// A stretch of a file that stays open: the whole file, or the payload inside an executable.
struct FileWindow {
  std::shared_ptr<const FileStream> file;
  std::int64_t origin = 0;
  std::int64_t size = -1;  // -1: up to the file's end, whatever its size then

  explicit operator bool() const { return file != nullptr; }
};

// A stream of its own over a file (or a window of one) that stays open and is read by several
// users at once, each with its own position. Read-only.
class SharedFileView : public Stream {
 public:
  explicit SharedFileView(FileWindow window) : window_(std::move(window)) {}
  explicit SharedFileView(std::shared_ptr<const FileStream> file)
      : SharedFileView(FileWindow{std::move(file)}) {}

  std::size_t Read(void* buffer, std::size_t size) override;
  void Write(const void* data, std::size_t size) override;  // throws FileError
  void Seek(std::int64_t position) override { position_ = position; }
  std::int64_t Position() const override { return position_; }
  std::int64_t Size() const override;

 private:
  FileWindow window_;
  std::int64_t position_ = 0;
};

}  // namespace velumbra::platform
