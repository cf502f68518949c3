/*
 * Turns a raw HTTP request target into the pieces that request handling uses. Every public
 * function goes through AuthorityStart to spot absolute-form targets: BasePathOfUrl and
 * PathFromRequestTarget drop the scheme and authority, while HostOfRequest keeps only the
 * authority.
 */
#include "server/request_target.h"

namespace velumbra {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Where the authority of an absolute-form target ("scheme://authority/path") begins; npos for
// any other form.
std::size_t AuthorityStart(std::string_view target) {
  const auto scheme_end = target.find("://");
  if (scheme_end == std::string_view::npos ||
      target.substr(0, scheme_end).find('/') != std::string_view::npos) {
    return std::string_view::npos;
  }
  return scheme_end + 3;
}

std::string_view WithoutSchemeAndAuthority(std::string_view target) {
  const std::size_t authority_start = AuthorityStart(target);
  if (authority_start == std::string_view::npos) return target;
  const auto path_start = target.find('/', authority_start);
  return path_start == std::string_view::npos ? std::string_view("/") : target.substr(path_start);
}

}  // namespace

std::string BasePathOfUrl(std::string_view base_url) {
  return std::string(WithoutSchemeAndAuthority(base_url));
}

std::string HostOfRequest(std::string_view raw_target, std::string host_header) {
  const std::size_t authority_start = AuthorityStart(raw_target);
  if (authority_start == std::string_view::npos) return host_header;
  const std::string_view rest = raw_target.substr(authority_start);
  return std::string(rest.substr(0, rest.find_first_of("/?#")));
}

std::string PathFromRequestTarget(std::string_view raw_target) {
  std::string_view path = WithoutSchemeAndAuthority(raw_target);
  path = path.substr(0, path.find_first_of("?#"));
  std::string decoded;
  decoded.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    // Decoding needs two characters after the "%". For "/a%4", i + 2 equals the size, so the "%"
    // is copied unchanged.
    if (path[i] == '%' && i + 2 < path.size()) {
      const int high = HexValue(path[i + 1]);
      const int low = HexValue(path[i + 2]);
      if (high >= 0 && low >= 0) {
        decoded.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    decoded.push_back(path[i]);
  }
  return decoded;
}

}  // namespace velumbra
