// Replies held in memory: short texts the server gives on its own, and whole entries (or parts
// of them) read at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/bytes.h"
#include "server/http_exchange.h"

namespace velumbra {

class MemoryReplyBody : public ReplyBody {
 public:
  // Produces bytes [first, first + length) of `bytes`; both must lie inside it.
  MemoryReplyBody(Bytes bytes, std::size_t first, std::size_t length);
  // The same over bytes shared with a cache.
  MemoryReplyBody(std::shared_ptr<const Bytes> bytes, std::size_t first, std::size_t length);
  explicit MemoryReplyBody(std::string_view text);

  std::size_t Read(void* buffer, std::size_t size) override;
  const std::uint8_t* InMemory() const override { return bytes_->data() + next_; }

 private:
  std::shared_ptr<const Bytes> bytes_;
  std::size_t next_;
  std::size_t end_;
};

// A reply of `status` whose body is `text`, sent as `content_type`.
HttpReply TextReply(int status, std::string_view content_type, std::string_view text);

// The same as UTF-8 plain text: the server's own 404 outside the base URL, 500 for a handler
// that failed.
HttpReply PlainTextReply(int status, std::string_view text);

}  // namespace velumbra
