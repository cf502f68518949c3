// Short plain-text replies the servers give on their own (404 outside the base URL, 500 for a
// handler that failed), held in memory.
#pragma once

#include <string>

#include "server/http_exchange.h"

namespace velumbra {

HttpReply PlainTextReply(int status, std::string text);

}  // namespace velumbra
