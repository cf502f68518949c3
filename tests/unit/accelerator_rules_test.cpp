#include "browser/accelerator_rules.h"

#include <gtest/gtest.h>

#include <ostream>

namespace velumbra {
namespace {

constexpr AcceleratorDecision kPass{AcceleratorAction::None, false};
constexpr AcceleratorDecision kSwallow{AcceleratorAction::None, true};
constexpr AcceleratorDecision kClearCache{AcceleratorAction::ClearBrowserCache, true};
constexpr AcceleratorDecision kCloseWindow{AcceleratorAction::CloseMainWindow, false};

OptionSet Options(bool disable_debug, bool fullscreen) {
  OptionSet options;
  options.EX_Disabledebug = disable_debug;
  options.EX_Launch_Fullscreen = fullscreen;
  return options;
}

// F4 is kept from the engine whole, but only its first press clears; Alt+F4 (a system key)
// is the window's close and passes.
TEST(AcceleratorRulesTest, F4ClearsTheCacheOnItsFirstPressUnderEveryOptionSet) {
  struct F4Case {
    KeyEventKind kind;
    bool repeated;
    AcceleratorDecision expected;
  };
  const F4Case cases[] = {
      {KeyEventKind::KeyDown, false, kClearCache}, {KeyEventKind::KeyDown, true, kSwallow},
      {KeyEventKind::KeyUp, false, kSwallow},      {KeyEventKind::SystemKeyDown, false, kPass},
      {KeyEventKind::SystemKeyDown, true, kPass},  {KeyEventKind::SystemKeyUp, false, kPass}};
  for (const F4Case& c : cases) {
    for (bool disable_debug : {false, true}) {
      for (bool fullscreen : {false, true}) {
        for (bool modifiers : {false, true}) {
          KeyPress key{kVirtualKeyF4, c.kind, modifiers, modifiers};
          key.repeated = c.repeated;
          EXPECT_EQ(DecideAcceleratorKey(key, Options(disable_debug, fullscreen)), c.expected)
              << static_cast<int>(c.kind) << c.repeated << disable_debug << fullscreen << modifiers;
        }
      }
    }
  }
}

KeyPress Repeated(KeyPress key) {
  key.repeated = true;
  return key;
}

struct KeyCase {
  const char* description;
  KeyPress key;
  bool disable_debug;
  bool fullscreen;
  AcceleratorDecision expected;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.description; }

class AcceleratorKeyTest : public testing::TestWithParam<KeyCase> {};

TEST_P(AcceleratorKeyTest, Decides) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(DecideAcceleratorKey(c.key, Options(c.disable_debug, c.fullscreen)), c.expected)
      << c.description;
}

using K = KeyEventKind;

INSTANTIATE_TEST_SUITE_P(
    Cases, AcceleratorKeyTest,
    testing::Values(
        KeyCase{"F12 reaches the engine with debugging allowed",
                {kVirtualKeyF12, K::KeyDown},
                false,
                false,
                kPass},
        KeyCase{"F12 swallowed with debugging disabled",
                {kVirtualKeyF12, K::KeyDown},
                true,
                false,
                kSwallow},
        KeyCase{"F12 key-up swallowed too", {kVirtualKeyF12, K::KeyUp}, true, false, kSwallow},
        KeyCase{"Ctrl+Shift+I reaches the engine with debugging allowed",
                {kVirtualKeyI, K::KeyDown, true, true},
                false,
                false,
                kPass},
        KeyCase{"Ctrl+Shift+I swallowed",
                {kVirtualKeyI, K::KeyDown, true, true},
                true,
                false,
                kSwallow},
        KeyCase{"Ctrl+Shift+I system-key-down swallowed",
                {kVirtualKeyI, K::SystemKeyDown, true, true},
                true,
                false,
                kSwallow},
        KeyCase{
            "Ctrl+Shift+I key-up passes", {kVirtualKeyI, K::KeyUp, true, true}, true, false, kPass},
        KeyCase{"Ctrl+Shift+I system-key-up passes",
                {kVirtualKeyI, K::SystemKeyUp, true, true},
                true,
                false,
                kPass},
        KeyCase{"Ctrl+I passes", {kVirtualKeyI, K::KeyDown, true, false}, true, false, kPass},
        KeyCase{"Shift+I passes", {kVirtualKeyI, K::KeyDown, false, true}, true, false, kPass},
        KeyCase{"plain I passes", {kVirtualKeyI, K::KeyDown}, true, true, kPass},
        KeyCase{"Esc closes a full-screen window when debugging is disabled",
                {kVirtualKeyEscape, K::KeyDown},
                true,
                true,
                kCloseWindow},
        KeyCase{
            "Esc key-up does not close again", {kVirtualKeyEscape, K::KeyUp}, true, true, kPass},
        KeyCase{"a held Esc's repeats do not close again",
                Repeated({kVirtualKeyEscape, K::KeyDown}), true, true, kPass},
        KeyCase{"Ctrl+Shift+J (the console) swallowed",
                {kVirtualKeyJ, K::KeyDown, true, true},
                true,
                false,
                kSwallow},
        KeyCase{"Ctrl+Shift+C (the element picker) swallowed",
                {kVirtualKeyC, K::KeyDown, true, true},
                true,
                false,
                kSwallow},
        KeyCase{"Ctrl+C copies", {kVirtualKeyC, K::KeyDown, true, false}, true, false, kPass},
        KeyCase{"Ctrl+Shift+J reaches the engine with debugging allowed",
                {kVirtualKeyJ, K::KeyDown, true, true},
                false,
                false,
                kPass},
        KeyCase{"an Esc release whose press closed a menu keeps the window",
                {kVirtualKeyEscape, K::KeyUp, false, false, false},
                true,
                true,
                kPass},
        KeyCase{"Esc does nothing special with debugging allowed",
                {kVirtualKeyEscape, K::KeyDown},
                false,
                true,
                kPass},
        KeyCase{"Esc does nothing special outside full screen",
                {kVirtualKeyEscape, K::KeyDown},
                true,
                false,
                kPass},
        KeyCase{"other keys pass", {0x74 /* F5 */, K::KeyDown, true, true}, true, true, kPass},
        KeyCase{"F3 passes", {0x72, K::KeyDown}, true, true, kPass}));

struct EngineKeyCase {
  const char* description;
  KeyPress key;
  EngineKeyAction expected;
};

TEST(EngineDefaultKeyTest, ReloadAndDeveloperToolsOnTheirPressesOnly) {
  const EngineKeyCase cases[] = {
      {"F5 reloads", {kVirtualKeyF5, K::KeyDown}, EngineKeyAction::Reload},
      {"Ctrl+R reloads", {kVirtualKeyR, K::KeyDown, true, false}, EngineKeyAction::Reload},
      {"Ctrl+Shift+R reloads", {kVirtualKeyR, K::KeyDown, true, true}, EngineKeyAction::Reload},
      {"plain R types", {kVirtualKeyR, K::KeyDown}, EngineKeyAction::None},
      {"F5 release does nothing", {kVirtualKeyF5, K::KeyUp}, EngineKeyAction::None},
      {"F12 opens the tools", {kVirtualKeyF12, K::KeyDown}, EngineKeyAction::ShowDeveloperTools},
      {"Ctrl+Shift+I opens the tools",
       {kVirtualKeyI, K::KeyDown, true, true},
       EngineKeyAction::ShowDeveloperTools},
      {"Ctrl+I does not", {kVirtualKeyI, K::KeyDown, true, false}, EngineKeyAction::None},
      {"F12 release does nothing", {kVirtualKeyF12, K::KeyUp}, EngineKeyAction::None},
      {"Ctrl+Shift+J opens the tools",
       {kVirtualKeyJ, K::KeyDown, true, true},
       EngineKeyAction::ShowDeveloperTools},
      {"Ctrl+Shift+C opens the tools",
       {kVirtualKeyC, K::KeyDown, true, true},
       EngineKeyAction::ShowDeveloperTools},
      {"F4 is the shell's", {kVirtualKeyF4, K::KeyDown}, EngineKeyAction::None},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EngineDefaultKeyAction(c.key), c.expected) << c.description;
  }
}

}  // namespace
}  // namespace velumbra
