// This process's child processes as Linux shows them in /proc: for ending the helper
// processes a library started and left running. Implemented only on Linux.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velumbra::platform {

// The children of every thread of this process.
std::vector<std::uint32_t> ChildProcessIds();

// The short name the kernel keeps for a process (its first 15 characters); empty once the
// process is gone.
std::string ProcessName(std::uint32_t pid);

// True once a process has ended: also a child that has ended but is not yet collected, which
// IsProcessRunning still counts as running.
bool HasProcessEnded(std::uint32_t pid);

// Asks each child process whose name begins with `name_prefix` to end (SIGTERM) and waits
// until all of them have ended or `limit` has passed.
void EndChildProcesses(std::string_view name_prefix, std::chrono::milliseconds limit);

}  // namespace velumbra::platform
