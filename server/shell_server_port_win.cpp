/*
 * On Windows the shell server always uses port 80, which http.sys shares.
 */
#include "server/shell_server_port.h"

namespace velumbra {

std::uint16_t ShellServerPort() { return 80; }

}  // namespace velumbra
