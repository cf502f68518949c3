// Only the privilege step of the shutdown family can run in a test: the exit request itself
// would end the session.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/exit_windows.h"

namespace velumbra::platform {
namespace {

bool ShutdownPrivilegeEnabled() {
  HANDLE token = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  PRIVILEGE_SET wanted{};
  wanted.PrivilegeCount = 1;
  wanted.Control = PRIVILEGE_SET_ALL_NECESSARY;
  BOOL held = FALSE;
  const bool checked =
      ::LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &wanted.Privilege[0].Luid) &&
      ::PrivilegeCheck(token, &wanted, &held);
  ::CloseHandle(token);
  return checked && held;
}

TEST(ExitWindowsTest, EnablesTheShutdownPrivilegeOfThisProcess) {
  ASSERT_TRUE(EnableShutdownPrivilege());
  EXPECT_TRUE(ShutdownPrivilegeEnabled());
}

}  // namespace
}  // namespace velumbra::platform
