#include "app/hotkey_code.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace velumbra {
namespace {

TEST(HotKeyCodeTest, SplitsIntoSystemForm) {
  const struct {
    std::uint32_t code;
    SystemHotKey expected;
  } cases[] = {
      {0xC048, {kHotKeyModCtrl | kHotKeyModAlt, 0x48}},  // Ctrl+Alt+H
      {0x2070, {kHotKeyModShift, 0x70}},                 // Shift+F1
      {0x1E07B, {kHotKeyModCtrl | kHotKeyModAlt | kHotKeyModShift | kHotKeyModWin, 0x7B}},
      {0x0041, {0, 0x41}},
      {0x1F48, {0, 0x48}},                                   // bits 8-12 are dropped
      {0x8000C048, {kHotKeyModCtrl | kHotKeyModAlt, 0x48}},  // so is bit 31
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitHotKey(c.code), c.expected) << std::hex << c.code;
  }
}

TEST(HotKeyCodeTest, RebuildsFromSystemForm) {
  EXPECT_EQ(RebuildHotKey(kHotKeyModCtrl | kHotKeyModAlt, 0x48), 0xC048u);
  EXPECT_EQ(RebuildHotKey(kHotKeyModWin | kHotKeyModShift, 0x20), 0x12020u);
  // The no-repeat flag (0x4000) of newer systems is no modifier of the code.
  EXPECT_EQ(RebuildHotKey(0x4000 | kHotKeyModAlt, 0x48), 0x8048u);
  for (const std::uint32_t code : {0xC048u, 0x2070u, 0x1E07Bu, 0x10041u}) {
    const SystemHotKey split = SplitHotKey(code);
    EXPECT_EQ(RebuildHotKey(split.modifiers, split.virtual_key), code) << std::hex << code;
  }
  EXPECT_EQ(SignificantHotKeyBits(0x1F48 | 0xC000), 0xC048u);
}

TEST(HotKeyCodeTest, AtomNameCarriesTheDecimalCode) {
  EXPECT_EQ(HotKeyAtomName(0xC048), "HotKeyManagerHotKey49224");
  EXPECT_EQ(HotKeyAtomName(0x80000000u), "HotKeyManagerHotKey2147483648");
}

TEST(HotKeyCodeTest, RegistersOnlyPositiveCodes) {
  OptionSet options;
  const struct {
    std::int32_t hotkey;
    bool registered;
  } cases[] = {{0, false}, {0xC048, true}, {-1, false}, {INT32_MIN, false}, {0x1F48, true}};
  for (const auto& c : cases) {
    options.EX_Hotkey = c.hotkey;
    const auto code = HotKeyToRegister(options);
    ASSERT_EQ(code.has_value(), c.registered) << c.hotkey;
    if (code) {
      EXPECT_EQ(*code, static_cast<std::uint32_t>(c.hotkey));
    }
  }
}

TEST(HotKeyCodeTest, ToggleFlipsOnlyForTheConfiguredCode) {
  OptionSet options;
  options.EX_Hotkey = 0xC048;
  EXPECT_EQ(DecideHotKeyToggle(0xC048, options, true), HotKeyToggleAction::Hide);
  EXPECT_EQ(DecideHotKeyToggle(0xC048, options, false), HotKeyToggleAction::Show);
  EXPECT_EQ(DecideHotKeyToggle(0xC049, options, true), HotKeyToggleAction::None);
  EXPECT_EQ(DecideHotKeyToggle(0x4048, options, false), HotKeyToggleAction::None);

  options.EX_Hotkey = static_cast<std::int32_t>(0x8000C048u);  // negative as configured
  EXPECT_EQ(DecideHotKeyToggle(0x8000C048u, options, true), HotKeyToggleAction::None);
}

}  // namespace
}  // namespace velumbra
