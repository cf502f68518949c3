/*
 * On Linux the shell serves on the port that PreferredLocalPort picks for this executable's path.
 */
#include "platform/process_env.h"
#include "server/local_port.h"
#include "server/shell_server_port.h"

namespace velumbra {

std::uint16_t ShellServerPort() { return PreferredLocalPort(platform::ExecutablePath()); }

}  // namespace velumbra
