#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/process_liveness.h"

namespace velumbra::platform {

std::uint32_t CurrentProcessId() { return static_cast<std::uint32_t>(::getpid()); }

bool IsProcessRunning(std::uint32_t pid) {
  const auto id = static_cast<pid_t>(pid);
  if (id <= 0 || static_cast<std::uint32_t>(id) != pid) return false;
  // Signal 0 only checks: EPERM means it exists but belongs to someone else.
  return ::kill(id, 0) == 0 || errno == EPERM;
}

}  // namespace velumbra::platform
