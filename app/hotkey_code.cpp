/*
 * Converts between the packaged hotkey code and the system's modifier-plus-key form, and decides
 * what the configured hotkey does. SplitHotKey and RebuildHotKey walk the same pair table. A round
 * trip therefore keeps the key byte and the four modifier bits and drops every other bit.
 */
#include "app/hotkey_code.h"

namespace velumbra {
namespace {

struct ModifierPair {
  std::uint32_t code_bit;
  std::uint32_t system_flag;
};

constexpr ModifierPair kModifierPairs[] = {
    {kHotKeyCodeShift, kHotKeyModShift},
    {kHotKeyCodeCtrl, kHotKeyModCtrl},
    {kHotKeyCodeAlt, kHotKeyModAlt},
    {kHotKeyCodeWin, kHotKeyModWin},
};

}  // namespace

// 0xC048 gives virtual key 0x48 and modifiers Ctrl (2) | Alt (1) = 3.
SystemHotKey SplitHotKey(std::uint32_t code) {
  SystemHotKey result;
  result.virtual_key = code & kHotKeyCodeVirtualKeyMask;
  for (const ModifierPair& pair : kModifierPairs) {
    if (code & pair.code_bit) result.modifiers |= pair.system_flag;
  }
  return result;
}

std::uint32_t RebuildHotKey(std::uint32_t modifiers, std::uint32_t virtual_key) {
  std::uint32_t code = virtual_key & kHotKeyCodeVirtualKeyMask;
  for (const ModifierPair& pair : kModifierPairs) {
    if (modifiers & pair.system_flag) code |= pair.code_bit;
  }
  return code;
}

// 0xC148 comes back as 0xC048, because bit 8 is neither in the table nor in the key mask.
std::uint32_t SignificantHotKeyBits(std::uint32_t code) {
  const SystemHotKey split = SplitHotKey(code);
  return RebuildHotKey(split.modifiers, split.virtual_key);
}

std::string HotKeyAtomName(std::uint32_t code) {
  return "HotKeyManagerHotKey" + std::to_string(code);
}

std::optional<std::uint32_t> HotKeyToRegister(const OptionSet& options) {
  if (options.EX_Hotkey <= 0) return std::nullopt;
  return static_cast<std::uint32_t>(options.EX_Hotkey);
}

HotKeyToggleAction DecideHotKeyToggle(std::uint32_t pressed_code, const OptionSet& options,
                                      bool window_visible) {
  // A negative code never matches. Otherwise the pressed code must equal EX_Hotkey exactly, unused
  // bits included.
  if (options.EX_Hotkey < 0) return HotKeyToggleAction::None;
  if (pressed_code != static_cast<std::uint32_t>(options.EX_Hotkey)) {
    return HotKeyToggleAction::None;
  }
  return window_visible ? HotKeyToggleAction::Hide : HotKeyToggleAction::Show;
}

}  // namespace velumbra
