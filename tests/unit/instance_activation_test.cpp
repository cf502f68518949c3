/*
 * Checks ActivatePreviousInstance against an InstanceSlot shared by name and a fake window list.
 * The first caller finds no live window and registers its own handle. A later caller finds the
 * registered window live, raises it and returns true. A handle left behind by an ended process is
 * overwritten.
 */
#include "app/instance_activation.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tests/unit/unique_test_name.h"

namespace velumbra {
namespace {

// Windows of "other processes": the live ones are listed; raising is recorded.
class KnownWindows final : public InstanceWindows {
 public:
  // Only handles the test put into `live` count as windows, and every raise is appended to
  // `raised` for checking.
  bool IsLiveApplicationWindow(std::uint32_t window) override { return live.count(window) > 0; }
  void RestoreAndRaise(std::uint32_t window) override { raised.push_back(window); }
  std::set<std::uint32_t> live;
  std::vector<std::uint32_t> raised;
};

TEST(InstanceActivationTest, FirstRegistersLaterOnesRaiseIt) {
  platform::InstanceSlot first_slot(testing::UniqueTestName("Base_APP"));
  KnownWindows windows;
  ASSERT_TRUE(first_slot.IsUsable());

  EXPECT_FALSE(ActivatePreviousInstance(first_slot, 0x1000, windows));
  EXPECT_EQ(first_slot.Read(), 0x1000u);
  // Only from here on does the first handle count as a live window, so the second call finds it.
  windows.live.insert(0x1000);

  EXPECT_TRUE(ActivatePreviousInstance(first_slot, 0x2000, windows));
  EXPECT_EQ(windows.raised, std::vector<std::uint32_t>{0x1000});
  EXPECT_EQ(first_slot.Read(), 0x1000u);  // the first one stays registered
}

TEST(InstanceActivationTest, AHandleThatNoLongerNamesAWindowIsReplaced) {
  platform::InstanceSlot slot(testing::UniqueTestName("Base_APP"));
  slot.Write(0x1000);  // left by a process that has ended
  KnownWindows windows;

  EXPECT_FALSE(ActivatePreviousInstance(slot, 0x3000, windows));
  EXPECT_TRUE(windows.raised.empty());
  EXPECT_EQ(slot.Read(), 0x3000u);
}

TEST(InstanceActivationTest, EachApplicationHasItsOwnSlot) {
  EXPECT_NE(InstanceSlotName("/opt/a/app"), InstanceSlotName("/opt/b/app"));
  EXPECT_EQ(InstanceSlotName("/opt/a/app").rfind("Base_APP", 0), 0u);
  // The slot name is the prefix plus eight more characters, and different paths must give
  // different names.
  EXPECT_EQ(InstanceSlotName("/opt/a/app").size(), std::string("Base_APP").size() + 8);
}

}  // namespace
}  // namespace velumbra
