// Power requests to systemd-logind over D-Bus, the Linux side of the shutdown family.
// Implemented only on Linux.
#pragma once

#include <string>
#include <string_view>

namespace velumbra::platform {

enum class LogindRequest { kPowerOff, kReboot, kLogOff };

// Sends the request to org.freedesktop.login1 on the bus at `bus_address`, without
// interactive authorisation. Log-off ends the caller's session (XDG_SESSION_ID, else the
// session of this process), or all of the user's sessions when it has none. False on any
// failure: no bus, no logind, refusal.
bool RequestLogind(const std::string& bus_address, LogindRequest request);

// The session ID in a logind session object path (its last element, with the bus-label
// escapes "_xx" undone); empty for a path that is not one.
std::string SessionIdFromObjectPath(std::string_view path);

}  // namespace velumbra::platform
