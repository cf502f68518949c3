// The reply to a request for a whole stored item or a byte range of it, shared by every
// source the server reads from (the content archive, a development folder).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/bytes.h"
#include "server/byte_range.h"
#include "server/http_exchange.h"

namespace velumbra {

// 416 naming the size, as a client needs to ask again.
HttpReply UnsatisfiableReply(std::uint64_t size);

// 200 with the whole item or 206 with the range; `body` produces exactly those bytes.
HttpReply EntryReply(const ByteRangeDecision& range, std::uint64_t size,
                     const std::string& content_type, std::unique_ptr<ReplyBody> body);

// The whole item, or the part of it the request's range asks for, from bytes in memory.
HttpReply ReplyFromBytes(std::shared_ptr<const Bytes> bytes, const HttpRequest& request,
                         const std::string& content_type);

}  // namespace velumbra
