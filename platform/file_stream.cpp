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

}  // namespace velumbra::platform
