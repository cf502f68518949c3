// An output stream buffer that writes straight into a platform stream, for code that writes
// to std::ostream.
#pragma once

#include <streambuf>

#include "platform/stream.h"

namespace velumbra::packer {

class StreamOutBuffer : public std::streambuf {
 public:
  explicit StreamOutBuffer(platform::Stream& out) : out_(out) {}

 protected:
  // A write error of the stream reaches the ostream as a failure (its state, or the error
  // itself when the ostream's exceptions are on).
  std::streamsize xsputn(const char* data, std::streamsize size) override {
    out_.Write(data, static_cast<std::size_t>(size));
    return size;
  }
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char byte = traits_type::to_char_type(c);
    out_.Write(&byte, 1);
    return c;
  }

 private:
  platform::Stream& out_;
};

}  // namespace velumbra::packer
