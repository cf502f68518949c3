// Whether a request comes from this machine and names it: the server's URL accepts any host
// name on any interface, and the run's path segment is guessable, so other machines and
// pages under a rebound DNS name must be turned away before any content is touched.
#pragma once

#include <string_view>

namespace velumbra {

// 127.0.0.0/8, ::1 and IPv4-mapped 127.x.y.z, in the server's numeric form.
bool IsLoopbackPeer(std::string_view peer_address);

// "localhost" (any letter case), "127.0.0.1" or "[::1]", each with or without ":port".
bool IsLocalHostHeader(std::string_view host);

}  // namespace velumbra
