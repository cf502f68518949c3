/*
 * Decides whether a request is local with two separate tests: the peer's numeric address must be
 * loopback, and the Host header must name this machine. Both tests lower-case their input with
 * ToLowerAscii first, so IPv6 hex digits and host-name letters match in any case.
 */
#include "server/request_origin.h"

#include "payload/ascii_text.h"

#include <algorithm>
#include <string>

namespace velumbra {
namespace {

bool IsDigits(std::string_view text, std::size_t max_length) {
  return !text.empty() && text.size() <= max_length &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Dotted decimal with four parts of at most 255 and a first part of 127.
bool IsLoopbackIpv4(std::string_view text) {
  int parts = 0;
  while (true) {
    const std::size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    // Each part must be one to three digits and at most 255, so an empty part, as in "127..0.1" or
    // a trailing dot, fails here.
    if (!IsDigits(part, 3) || std::stoi(std::string(part)) > 255) return false;
    if (parts == 0 && part != "127") return false;
    ++parts;
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return parts == 4;
}

// Accepts a port after the host part: none, or ":" and up to five digits.
bool IsPortSuffix(std::string_view rest) {
  return rest.empty() || (rest.front() == ':' && IsDigits(rest.substr(1), 5));
}

}  // namespace

bool IsLoopbackPeer(std::string_view peer_address) {
  const std::string address = ToLowerAscii(peer_address);
  if (address == "::1" || address == "0:0:0:0:0:0:0:1") return true;
  for (const std::string_view mapped : {"::ffff:", "0:0:0:0:0:ffff:"})
    if (address.starts_with(mapped))
      return IsLoopbackIpv4(std::string_view(address).substr(mapped.size()));
  return IsLoopbackIpv4(address);
}

bool IsLocalHostHeader(std::string_view host) {
  const std::string lower = ToLowerAscii(host);
  for (const std::string_view name : {"localhost", "127.0.0.1", "[::1]"})
    if (lower.starts_with(name) && IsPortSuffix(std::string_view(lower).substr(name.size())))
      return true;
  return false;
}

}  // namespace velumbra
