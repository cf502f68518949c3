// What both HTTP servers do with a request before and around the handler, so the per-target
// servers hold only the system calls that receive requests and send replies.
#pragma once

#include <string>
#include <string_view>

#include "server/http_exchange.h"

namespace velumbra {

// The reply to `request` for a server serving under `base_path`: 400 for a malformed request
// (a NUL in the path, Host or Range, or a head the server marked malformed), 404 outside the
// base path, both without asking the handler; the handler's reply inside it, 500 when the
// handler throws. Every reply says that other sites may not embed it and that its type is not
// to be guessed.
HttpReply ReplyFor(std::string_view base_path, const RequestHandlerFunction& handler,
                   const HttpRequest& request);

}  // namespace velumbra
