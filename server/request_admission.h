// Which requests the content server takes at all, decided from the head alone, the same on
// every server: GET and HEAD (names are case-sensitive), without a body. A body is never read;
// its request is refused at once and its connection closed, so a client trickling a body
// holds no connection. Conflicting framing is refused as HTTP/1.1 requires (a request that two
// parsers would split differently must not reach either).
#pragma once

#include <optional>

#include "server/http_exchange.h"

namespace velumbra {

// The refusal for a request the server does not take, or nothing for one it does:
//  - "Content-Length" values that differ or are not numbers, or "Content-Length" together with
//    "Transfer-Encoding": 400, connection closed;
//  - a method other than GET and HEAD: 405 with "Allow: GET, HEAD" (connection closed when a
//    body was announced);
//  - a body announced on GET or HEAD ("Content-Length" above 0, or "Transfer-Encoding"): 413,
//    connection closed.
std::optional<HttpReply> RefusalOfHead(const HttpRequest& request);

}  // namespace velumbra
