#include "app/hotkey_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/hotkey_code.h"

namespace velumbra {
namespace {

TEST(HotKeyTextTest, TextGivesTheCodeTheShellRegistersAndBack) {
  const struct {
    const char* text;
    std::uint32_t code;
    const char* written;  // as HotKeyText writes the code
  } cases[] = {
      {"Ctrl+Alt+H", 0xC048, "Ctrl+Alt+H"},
      {"Shift+F9", 0x2078, "Shift+F9"},
      {" alt + ctrl + h ", 0xC048, "Ctrl+Alt+H"},
      {"Control+Shift+Space", 0x6020, "Ctrl+Shift+Space"},
      {"Win+7", 0x10037, "Win+7"},
      {"Ctrl+Alt+Shift+Win+F24", 0x1E087, "Ctrl+Alt+Shift+Win+F24"},
      {"F1", 0x70, "F1"},
      {"Ctrl+NumPad0", 0x4060, "Ctrl+NumPad0"},
      {"Alt+Escape", 0x801B, "Alt+Esc"},
      {"Ctrl+PageDown", 0x4022, "Ctrl+PageDown"},
      {"Shift+Del", 0x202E, "Shift+Delete"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseHotKeyText(c.text), c.code);
    EXPECT_EQ(HotKeyText(c.code), c.written);
    EXPECT_EQ(ParseHotKeyText(HotKeyText(c.code)), c.code);
  }
}

TEST(HotKeyTextTest, CtrlAltHSplitsIntoTheSystemsModifiersAndKey) {
  const SystemHotKey split = SplitHotKey(*ParseHotKeyText("Ctrl+Alt+H"));
  EXPECT_EQ(split, (SystemHotKey{kHotKeyModCtrl | kHotKeyModAlt, 'H'}));
}

TEST(HotKeyTextTest, TextThatNamesNoSingleKeyGivesNoCode) {
  for (const char* text : {"", " ", "Ctrl+Alt", "Ctrl+", "+H", "Ctrl++H", "Ctrl+Ctrl+H",
                           "Ctrl+Control+H", "H+Ctrl", "Ctrl+H+J", "Ctrl+Alt+Hyper", "Hyper+H",
                           "F0", "F25", "F1x", "NumPad10", "NumPad", "Ctrl+ß", "Ctrl+H Alt"}) {
    EXPECT_EQ(ParseHotKeyText(text), std::nullopt) << '"' << text << '"';
  }
}

TEST(HotKeyTextTest, EveryKeyNameParsesAndIsWrittenBackToTheSameCode) {
  for (const std::string& name : HotKeyKeyNames()) {
    SCOPED_TRACE(name);
    const auto code = ParseHotKeyText("Ctrl+" + name);
    ASSERT_TRUE(code.has_value());
    EXPECT_EQ(code, ParseHotKeyText(HotKeyText(*code)));
  }
  for (const std::string& name : HotKeyModifierNames()) {
    EXPECT_TRUE(ParseHotKeyText(name + "+A").has_value()) << name;
  }
}

TEST(HotKeyTextTest, CodesWithoutAKeyNameOrWithUnusedBitsHaveNoText) {
  for (const std::uint32_t code : {0u, 0x4000u, 0xC148u, 0x40FFu, 0x20000u | 'H'}) {
    EXPECT_EQ(HotKeyText(code), "") << std::hex << code;
  }
}

}  // namespace
}  // namespace velumbra
