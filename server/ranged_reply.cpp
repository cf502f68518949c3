#include "server/ranged_reply.h"

#include <utility>

#include "server/memory_reply_body.h"

namespace velumbra {

HttpReply UnsatisfiableReply(std::uint64_t size) {
  HttpReply reply;
  reply.status = 416;
  reply.headers.emplace_back("Content-Range", ContentRangeValue({}, size));
  return reply;
}

HttpReply EntryReply(const ByteRangeDecision& range, std::uint64_t size,
                     const std::string& content_type, std::unique_ptr<ReplyBody> body) {
  HttpReply reply;
  reply.content_type = content_type;
  if (range.kind == ByteRangeDecision::Kind::kPartial) {
    reply.status = 206;
    reply.headers.emplace_back("Content-Range", ContentRangeValue(range, size));
    reply.content_length = range.length();
  } else {
    reply.content_length = size;
  }
  reply.headers.emplace_back("Accept-Ranges", "bytes");
  if (reply.content_length > 0) reply.body = std::move(body);
  return reply;
}

HttpReply ReplyFromBytes(std::shared_ptr<const Bytes> bytes, const HttpRequest& request,
                         const std::string& content_type) {
  const std::uint64_t size = bytes->size();
  const ByteRangeDecision range = ParseByteRange(request.range, size);
  if (range.kind == ByteRangeDecision::Kind::kUnsatisfiable) return UnsatisfiableReply(size);
  const bool partial = range.kind == ByteRangeDecision::Kind::kPartial;
  auto body = std::make_unique<MemoryReplyBody>(
      std::move(bytes), static_cast<std::size_t>(partial ? range.first : 0),
      static_cast<std::size_t>(partial ? range.length() : size));
  return EntryReply(range, size, content_type, std::move(body));
}

}  // namespace velumbra
