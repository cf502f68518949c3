// Media types of served content, chosen from the request path's extension.
#pragma once

#include <string>
#include <string_view>

namespace velumbra {

// The extension runs from the last "." of the whole path to its end ("/" doesn't end it),
// unless a "\" or ":" follows that dot; it is compared with the letters A to Z lower-cased.
// Anything unknown, or no extension, is "application/octet-stream".
std::string GetContentType(std::string_view path);

}  // namespace velumbra
