// What both HTTP servers do with a request before and around the handler, so the per-target
// servers hold only the system calls that receive requests and send replies.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "server/http_exchange.h"

namespace velumbra {

// The reply to `request` for a server serving under `base_path`: 400 for a malformed request
// (a NUL in the path, Host or Range, or a head the server marked malformed), 404 outside the
// base path, both without asking the handler; the handler's reply inside it, 500 when the
// handler throws. Every reply says that other sites may not embed it.
HttpReply ReplyFor(std::string_view base_path, const RequestHandlerFunction& handler,
                   const HttpRequest& request);

// The same reply when it can be given at once: the server's own 400 and 404, or the immediate
// handler's reply. Nothing when the full handler must be asked (ReplyFor), also when the
// immediate handler throws: the full one then says what is wrong.
std::optional<HttpReply> ImmediateReplyFor(std::string_view base_path,
                                           const ImmediateRequestHandlerFunction& handler,
                                           const HttpRequest& request);

// The immediate reply where there is one, the full handler's otherwise.
HttpReply ReplyFromEither(std::string_view base_path, const RequestHandlers& handlers,
                          const HttpRequest& request);

}  // namespace velumbra
