// What both HTTP servers do with a request before and around the handler, so the per-target
// servers hold only the system calls that receive requests and send replies.
#pragma once

#include <string>
#include <string_view>

#include "server/http_exchange.h"

namespace velumbra {

// The reply to `request` for a server serving under `base_path`: 404 outside it without
// asking the handler, the handler's reply inside it, 500 when the handler throws.
HttpReply ReplyFor(std::string_view base_path, const RequestHandlerFunction& handler,
                   const HttpRequest& request);

}  // namespace velumbra
