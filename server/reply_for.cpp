#include "server/reply_for.h"

#include <exception>
#include <optional>
#include <utility>

#include "server/memory_reply_body.h"
#include "server/request_admission.h"

namespace velumbra {
namespace {

bool HoldsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

// A path cut at a NUL would name another entry than the one asked for.
bool IsMalformed(const HttpRequest& request) {
  return request.malformed_head || HoldsNul(request.path) || HoldsNul(request.host) ||
         HoldsNul(request.range) || HoldsNul(request.method);
}

// What the server answers on its own, without a handler.
std::optional<HttpReply> ServerReplyFor(std::string_view base_path, const HttpRequest& request) {
  if (IsMalformed(request)) return PlainTextReply(400, "Bad Request");
  if (std::optional<HttpReply> refusal = RefusalOfHead(request)) return refusal;
  if (!request.path.starts_with(base_path)) return PlainTextReply(404, "Not Found");
  return std::nullopt;
}

HttpReply ReplyWithoutHeaders(std::string_view base_path, const RequestHandlerFunction& handler,
                              const HttpRequest& request) {
  if (std::optional<HttpReply> reply = ServerReplyFor(base_path, request)) return std::move(*reply);
  // Waiting work whose client has gone (or a server that stops) asks no handler. An answer
  // from memory does not wait, so only this path asks (it costs a look at the socket).
  if (!StillWanted(request)) return PlainTextReply(503, "Service Unavailable");
  try {
    return handler(request);
  } catch (const std::exception& error) {
    return PlainTextReply(500, std::string("Internal Server Error: ") + error.what());
  } catch (...) {
    return PlainTextReply(500, "Internal Server Error");
  }
}

std::optional<HttpReply> ImmediateReplyWithoutHeaders(
    std::string_view base_path, const ImmediateRequestHandlerFunction& handler,
    const HttpRequest& request) {
  if (std::optional<HttpReply> reply = ServerReplyFor(base_path, request)) return reply;
  if (!handler) return std::nullopt;
  try {
    return handler(request);
  } catch (...) {
    return std::nullopt;
  }
}

// The segment in the path is the only barrier against another site's page loading the
// content through the user's browser; this keeps such loads out where the browser can. The
// type is left to the engine's usual sniffing rules: the content is the vendor's own, and a
// classic script at a path without a known extension (served as application/octet-stream)
// must still run.
HttpReply WithProtectionHeaders(HttpReply reply) {
  reply.headers.emplace_back("Cross-Origin-Resource-Policy", "same-origin");
  return reply;
}

}  // namespace

HttpReply ReplyFor(std::string_view base_path, const RequestHandlerFunction& handler,
                   const HttpRequest& request) {
  return WithProtectionHeaders(ReplyWithoutHeaders(base_path, handler, request));
}

std::optional<HttpReply> ImmediateReplyFor(std::string_view base_path,
                                           const ImmediateRequestHandlerFunction& handler,
                                           const HttpRequest& request) {
  std::optional<HttpReply> reply = ImmediateReplyWithoutHeaders(base_path, handler, request);
  if (!reply) return std::nullopt;
  return WithProtectionHeaders(std::move(*reply));
}

HttpReply ReplyFromEither(std::string_view base_path, const RequestHandlers& handlers,
                          const HttpRequest& request) {
  if (std::optional<HttpReply> reply = ImmediateReplyFor(base_path, handlers.immediate, request))
    return std::move(*reply);
  return ReplyFor(base_path, handlers.full, request);
}

}  // namespace velumbra
