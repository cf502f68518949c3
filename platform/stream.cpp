#include "platform/stream.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "platform/memory_size.h"

namespace velumbra::platform {

void Stream::ReadExact(void* buffer, std::size_t size) {
  auto* out = static_cast<std::uint8_t*>(buffer);
  while (size > 0) {
    const std::size_t got = Read(out, size);
    if (got == 0) throw std::runtime_error("unexpected end of stream");
    out += got;
    size -= got;
  }
}

std::size_t MemoryStream::Read(void* buffer, std::size_t size) {
  const auto available = static_cast<std::int64_t>(bytes_.size()) - position_;
  if (available <= 0 || size == 0) return 0;
  const auto count = static_cast<std::size_t>(
      std::min(static_cast<std::uint64_t>(available), std::uint64_t{size}));
  std::memcpy(buffer, bytes_.data() + position_, count);
  position_ += static_cast<std::int64_t>(count);
  return count;
}

void MemoryStream::Write(const void* data, std::size_t size) {
  if (size == 0) return;
  const std::size_t position = MemorySize(position_);
  if (size > std::numeric_limits<std::size_t>::max() - position) {
    throw std::length_error("memory stream too large");
  }
  const std::size_t end = position + size;
  if (end > bytes_.size()) bytes_.resize(end);
  std::memcpy(bytes_.data() + position_, data, size);
  position_ = static_cast<std::int64_t>(end);
}

void MemoryStream::Seek(std::int64_t position) {
  if (position < 0) throw std::out_of_range("negative stream position");
  position_ = position;
}

Bytes ReadAll(Stream& stream) {
  stream.Seek(0);
  const auto size = stream.Size();
  Bytes bytes(MemorySize(size));
  if (size > 0) stream.ReadExact(bytes.data(), bytes.size());
  return bytes;
}

}  // namespace velumbra::platform
