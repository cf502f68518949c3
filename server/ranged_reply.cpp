#include "server/ranged_reply.h"

#include <utility>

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

}  // namespace velumbra
