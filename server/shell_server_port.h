// The port the shell's local server is started on: 80 with http.sys on Windows, where every
// application shares it under its own URL; on Linux the application's own port (see
// local_port.h), since a loopback socket cannot be shared.
#pragma once

#include <cstdint>

namespace velumbra {

std::uint16_t ShellServerPort();

}  // namespace velumbra
