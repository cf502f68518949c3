// The Windows store: string values of the Run key.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/autostart_store.h"
#include "platform/win_text.h"
#include "tests/unit/scratch_autostart_location.h"
#include "tests/unit/unique_test_name.h"

namespace velumbra::platform {
namespace {

using velumbra::testing::ScratchAutostartLocation;

// The command, including its non-ASCII bytes, must survive the trip to a registry string value and
// back.
TEST(AutostartStoreWinTest, WritesAStringValueHoldingTheCommand) {
  ScratchAutostartLocation scratch;
  const std::string command = "\"C:\\Program Files\\Demo \xE5\xBA\x94\\Demo.exe\"";
  AutostartStoreAt(scratch.location())->Write("Demo", command);

  DWORD type = 0;
  wchar_t data[512] = {};
  // RegGetValueW takes the buffer size in bytes, not in characters.
  DWORD size = sizeof(data);
  // RRF_RT_ANY accepts any value type, so a wrong type shows up in the type check rather than as a
  // failed read.
  ASSERT_EQ(::RegGetValueW(HKEY_CURRENT_USER, Utf8ToWide(scratch.location()).c_str(), L"Demo",
                           RRF_RT_ANY, &type, data, &size),
            ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_EQ(WideToUtf8(data), command);
}

TEST(AutostartStoreWinTest, SystemStoreOpensTheRunKeyWithoutTouchingIt) {
  const auto store = SystemAutostartStore();
  EXPECT_TRUE(store->CanOpen());
  // A unique name makes sure the real Run key is only opened and read, never changed.
  EXPECT_FALSE(store->Exists(velumbra::testing::UniqueTestName("velumbra-absent")));
}

}  // namespace
}  // namespace velumbra::platform
