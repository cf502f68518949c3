#include "server/memory_reply_body.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace velumbra {

MemoryReplyBody::MemoryReplyBody(Bytes bytes, std::size_t first, std::size_t length)
    : MemoryReplyBody(std::make_shared<const Bytes>(std::move(bytes)), first, length) {}

MemoryReplyBody::MemoryReplyBody(std::shared_ptr<const Bytes> bytes, std::size_t first,
                                 std::size_t length)
    : bytes_(std::move(bytes)), next_(first), end_(first + length) {
  if (first > bytes_->size() || length > bytes_->size() - first)
    throw std::out_of_range("reply body range outside its bytes");
}

MemoryReplyBody::MemoryReplyBody(std::string_view text)
    : MemoryReplyBody(Bytes(text.begin(), text.end()), 0, text.size()) {}

std::size_t MemoryReplyBody::Read(void* buffer, std::size_t size) {
  const std::size_t count = std::min(size, end_ - next_);
  if (count > 0) std::memcpy(buffer, bytes_->data() + next_, count);
  next_ += count;
  return count;
}

}  // namespace velumbra

namespace velumbra {

HttpReply TextReply(int status, std::string_view content_type, std::string_view text) {
  HttpReply reply;
  reply.status = status;
  reply.content_type = content_type;
  reply.content_length = text.size();
  reply.body = std::make_unique<MemoryReplyBody>(text);
  return reply;
}

HttpReply PlainTextReply(int status, std::string_view text) {
  return TextReply(status, "text/plain; charset=utf-8", text);
}

}  // namespace velumbra
