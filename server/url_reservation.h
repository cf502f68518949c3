// What the web-server module needs from the system besides the server itself: the http.sys URL
// reservation, the token test and the host word of the base URL. Linux needs no reservation:
// the server there listens on a loopback port of its own (url_reservation_posix.cpp).
#pragma once

#include <string>

namespace velumbra {

// Reserves `prefix` for Everyone ("D:(A;;GX;;;WD)"): any later process may register URLs under
// it without administrator rights. Throws std::runtime_error with "HTTP Server API Error.\r\n"
// and the system's text when the HTTP Server API reports a failure.
void ReserveUrlForEveryone(const std::string& prefix);

// True when the process's token is not a filtered one (elevation type default or full).
bool ProcessHasFullToken();

// Host word of the server's base URL: http.sys's strong wildcard "+" or a loopback address.
std::string ServedHostName();

}  // namespace velumbra
