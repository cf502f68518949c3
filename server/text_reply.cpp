/*
 * Builds a plain-text HttpReply whose body is a MemoryBody that hands out the held bytes in
 * chunks.
 */
#include "server/text_reply.h"

#include <algorithm>
#include <cstring>

namespace velumbra {
namespace {

class MemoryBody final : public ReplyBody {
 public:
  explicit MemoryBody(std::string bytes) : bytes_(std::move(bytes)) {}

  std::size_t Read(void* buffer, std::size_t size) override {
    // Copies what remains, up to size; once position_ reaches the end, Read returns 0.
    const std::size_t count = std::min(size, bytes_.size() - position_);
    std::memcpy(buffer, bytes_.data() + position_, count);
    position_ += count;
    return count;
  }

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};

}  // namespace

HttpReply PlainTextReply(int status, std::string text) {
  HttpReply reply;
  reply.status = status;
  reply.content_type = "text/plain; charset=utf-8";
  // The size must be read before text is moved into the body.
  reply.content_length = text.size();
  reply.body = std::make_unique<MemoryBody>(std::move(text));
  return reply;
}

}  // namespace velumbra
