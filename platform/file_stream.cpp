// The target-independent half of FileStream: ownership of the handle. Opening, closing and
// the I/O calls live in file_stream_posix.cpp and file_stream_win.cpp.
#include "platform/file_stream.h"

#include <algorithm>
#include <utility>

namespace velumbra::platform {

FileStream::FileStream(FileStream&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

FileStream& FileStream::operator=(FileStream&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

FileStream::~FileStream() { Close(); }

bool FileStream::IsOpen() const { return handle_ != -1; }

std::size_t SharedFileView::Read(void* buffer, std::size_t size) {
  if (window_.size >= 0) {
    // Nothing past the window's end, though the file goes on (the payload's footer).
    const std::int64_t left = window_.size - position_;
    if (left <= 0) return 0;
    size = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(size), left));
  }
  const std::size_t got = window_.file->ReadAt(window_.origin + position_, buffer, size);
  position_ += static_cast<std::int64_t>(got);
  return got;
}

std::int64_t SharedFileView::Size() const {
  return window_.size >= 0 ? window_.size : window_.file->Size() - window_.origin;
}

void SharedFileView::Write(const void*, std::size_t) {
  throw FileError("the shared file is open for reading only");
}

}  // namespace velumbra::platform
