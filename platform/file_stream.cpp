// The target-independent half of FileStream: ownership of the handle. Opening, closing and
// the I/O calls live in file_stream_posix.cpp and file_stream_win.cpp.
#include "platform/file_stream.h"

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
  const std::size_t got = file_->ReadAt(position_, buffer, size);
  position_ += static_cast<std::int64_t>(got);
  return got;
}

void SharedFileView::Write(const void*, std::size_t) {
  throw FileError("the shared file is open for reading only");
}

}  // namespace velumbra::platform
