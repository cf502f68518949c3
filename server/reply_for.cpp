#include "server/reply_for.h"

#include <exception>

#include "server/memory_reply_body.h"

namespace velumbra {
namespace {

bool HoldsNul(const std::string& text) { return text.find('\0') != std::string::npos; }

// A path cut at a NUL would name another entry than the one asked for.
bool IsMalformed(const HttpRequest& request) {
  return request.malformed_head || HoldsNul(request.path) || HoldsNul(request.host) ||
         HoldsNul(request.range) || HoldsNul(request.method);
}

HttpReply ReplyWithoutHeaders(std::string_view base_path, const RequestHandlerFunction& handler,
                              const HttpRequest& request) {
  if (IsMalformed(request)) return PlainTextReply(400, "Bad Request");
  if (!request.path.starts_with(base_path)) return PlainTextReply(404, "Not Found");
  try {
    return handler(request);
  } catch (const std::exception& error) {
    return PlainTextReply(500, std::string("Internal Server Error: ") + error.what());
  } catch (...) {
    return PlainTextReply(500, "Internal Server Error");
  }
}

}  // namespace

HttpReply ReplyFor(std::string_view base_path, const RequestHandlerFunction& handler,
                   const HttpRequest& request) {
  HttpReply reply = ReplyWithoutHeaders(base_path, handler, request);
  // The segment in the path is the only barrier against another site's page loading the
  // content through the user's browser; these keep such loads out where the browser can.
  reply.headers.emplace_back("Cross-Origin-Resource-Policy", "same-origin");
  reply.headers.emplace_back("X-Content-Type-Options", "nosniff");
  return reply;
}

}  // namespace velumbra
