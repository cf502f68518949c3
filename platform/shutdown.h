// Forced power-off, restart and log-off: running programs are closed without asking the
// user to save. Each returns whether the system accepted the request.
#pragma once

namespace velumbra::platform {

bool PowerOffComputer();
bool RebootComputer();
bool LogOffUser();

}  // namespace velumbra::platform
