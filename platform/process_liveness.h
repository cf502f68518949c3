// Process ids of this and other running processes, to tell a file that a live process is
// still writing from one a killed process left behind.
#pragma once

#include <cstdint>

namespace velumbra::platform {

std::uint32_t CurrentProcessId();

// True while a process with this id runs (also one this user may not inspect). An id that
// was reused by another process also counts as running: callers keep what they are unsure of.
bool IsProcessRunning(std::uint32_t pid);

}  // namespace velumbra::platform
