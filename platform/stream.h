// A seekable byte stream, the common currency of the archive, payload and sealing code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "platform/bytes.h"

namespace velumbra::platform {

class Stream {
 public:
  virtual ~Stream() = default;

  // Reads up to `size` bytes; returns how many were read (0 at the end).
  virtual std::size_t Read(void* buffer, std::size_t size) = 0;
  // Writes all bytes or throws.
  virtual void Write(const void* data, std::size_t size) = 0;
  virtual void Seek(std::int64_t position) = 0;
  virtual std::int64_t Position() const = 0;
  virtual std::int64_t Size() const = 0;

  // Reads exactly `size` bytes or throws std::runtime_error.
  void ReadExact(void* buffer, std::size_t size);
};

// A growable in-memory stream; writing past the end extends it.
class MemoryStream : public Stream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(Bytes bytes) : bytes_(std::move(bytes)) {}

  std::size_t Read(void* buffer, std::size_t size) override;
  void Write(const void* data, std::size_t size) override;
  void Seek(std::int64_t position) override;
  std::int64_t Position() const override { return position_; }
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }

  const Bytes& bytes() const { return bytes_; }
  Bytes TakeBytes() {
    position_ = 0;
    return std::move(bytes_);
  }

 private:
  Bytes bytes_;
  std::int64_t position_ = 0;
};

// A view of `base` whose position 0 is `origin` in the base stream: lets a writer that
// records its own positions (a zip writer) write into the middle of a larger file.
class OffsetStream : public Stream {
 public:
  OffsetStream(Stream& base, std::int64_t origin) : base_(base), origin_(origin) {}

  std::size_t Read(void* buffer, std::size_t size) override { return base_.Read(buffer, size); }
  void Write(const void* data, std::size_t size) override { base_.Write(data, size); }
  void Seek(std::int64_t position) override { base_.Seek(origin_ + position); }
  std::int64_t Position() const override { return base_.Position() - origin_; }
  std::int64_t Size() const override { return base_.Size() - origin_; }

 private:
  Stream& base_;
  std::int64_t origin_;
};

// Reads a whole stream from its start.
Bytes ReadAll(Stream& stream);

}  // namespace velumbra::platform
