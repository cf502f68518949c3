#include <windows.h>

#include "platform/process_liveness.h"

namespace velumbra::platform {

std::uint32_t CurrentProcessId() { return ::GetCurrentProcessId(); }

bool IsProcessRunning(std::uint32_t pid) {
  const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;
  DWORD exit_code = 0;
  const bool running = ::GetExitCodeProcess(process, &exit_code) == 0 || exit_code == STILL_ACTIVE;
  ::CloseHandle(process);
  return running;
}

}  // namespace velumbra::platform
