// Linux: the server binds 127.0.0.1 on a port of the application's own, so there is nothing to
// reserve. The token is reported as not full, which makes the module skip the reservation
// step altogether, exactly as a limited Windows token does; starting then only depends on
// the server itself.
#include "server/url_reservation.h"

namespace velumbra {

void ReserveUrlForEveryone(const std::string&) {}

bool ProcessHasFullToken() { return false; }

std::string ServedHostName() { return "127.0.0.1"; }

}  // namespace velumbra
