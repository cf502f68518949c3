// The path of an HTTP request target as the request handling expects it: query and fragment
// cut off, percent-escapes resolved. http.sys hands over the raw target; libmicrohttpd
// decodes on its own.
#pragma once

#include <string>
#include <string_view>

namespace velumbra {

// "/a%20b/c.txt?x=1" -> "/a b/c.txt". An absolute-form target ("http://host/p") gives "/p".
// A "%" not followed by two hexadecimal digits stays as it is.
std::string PathFromRequestTarget(std::string_view raw_target);

// The host a request names: an absolute-form target's authority ("http://evil.example/p" gives
// "evil.example", which governs over the Host header), or else the Host header's value.
std::string HostOfRequest(std::string_view raw_target, std::string host_header);

// The path of a base URL, which every served request's path begins with:
// "http://+:80/Velumbra/123/" -> "/Velumbra/123/".
std::string BasePathOfUrl(std::string_view base_url);

}  // namespace velumbra
