// The Windows side of the shutdown family. Included only by *_win.cpp files and their tests.
#pragma once

#include <cstdint>

namespace velumbra::platform {

// Enables SeShutdownPrivilege in this process's token.
bool EnableShutdownPrivilege();

// The system's exit-windows request with `flags` (EWX_*) and reason 0, after enabling the
// shutdown privilege.
bool ExitWindowsWithPrivilege(std::uint32_t flags);

}  // namespace velumbra::platform
