#include "server/reply_for.h"

#include <exception>

#include "server/memory_reply_body.h"

namespace velumbra {

HttpReply ReplyFor(std::string_view base_path, const RequestHandlerFunction& handler,
                   const HttpRequest& request) {
  if (!request.path.starts_with(base_path)) return PlainTextReply(404, "Not Found");
  try {
    return handler(request);
  } catch (const std::exception& error) {
    return PlainTextReply(500, std::string("Internal Server Error: ") + error.what());
  } catch (...) {
    return PlainTextReply(500, "Internal Server Error");
  }
}

}  // namespace velumbra
