#include <windows.h>

#include "platform/exit_windows.h"
#include "platform/shutdown.h"

namespace velumbra::platform {

bool EnableShutdownPrivilege() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    return false;
  }
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  const bool enabled =
      ::LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &privileges.Privileges[0].Luid) &&
      ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
  ::CloseHandle(token);
  return enabled;
}

bool ExitWindowsWithPrivilege(std::uint32_t flags) {
  return EnableShutdownPrivilege() && ::ExitWindowsEx(flags, 0);
}

// EWX_FORCE (0x4) closes programs without asking them to save.
bool PowerOffComputer() { return ExitWindowsWithPrivilege(EWX_POWEROFF | EWX_FORCE); }
bool RebootComputer() { return ExitWindowsWithPrivilege(EWX_REBOOT | EWX_FORCE); }
bool LogOffUser() { return ExitWindowsWithPrivilege(EWX_LOGOFF | EWX_FORCE); }

}  // namespace velumbra::platform
