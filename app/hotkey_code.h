// The packaged hotkey code (EX_Hotkey) and the system's form of a hotkey: bits 0-7 the
// virtual key, 0x2000 Shift, 0x4000 Ctrl, 0x8000 Alt, 0x10000 Win; bits 8-12 unused.
// Ctrl+Alt+H is 0xC048.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "payload/option_set.h"

namespace velumbra {

inline constexpr std::uint32_t kHotKeyCodeShift = 0x2000;
inline constexpr std::uint32_t kHotKeyCodeCtrl = 0x4000;
inline constexpr std::uint32_t kHotKeyCodeAlt = 0x8000;
inline constexpr std::uint32_t kHotKeyCodeWin = 0x10000;
inline constexpr std::uint32_t kHotKeyCodeVirtualKeyMask = 0xFF;

// The system's modifier flags for a hotkey registration.
inline constexpr std::uint32_t kHotKeyModAlt = 1;
inline constexpr std::uint32_t kHotKeyModCtrl = 2;
inline constexpr std::uint32_t kHotKeyModShift = 4;
inline constexpr std::uint32_t kHotKeyModWin = 8;

struct SystemHotKey {
  std::uint32_t modifiers = 0;  // kHotKeyMod* flags
  std::uint32_t virtual_key = 0;

  bool operator==(const SystemHotKey&) const = default;
};

// Code to system form: only the low byte and the four modifier bits count.
SystemHotKey SplitHotKey(std::uint32_t code);

// System form (as a hotkey message carries it) back to a code; other modifier flags are
// ignored.
std::uint32_t RebuildHotKey(std::uint32_t modifiers, std::uint32_t virtual_key);

// The code as the system sees it: the unused and unknown bits cleared.
std::uint32_t SignificantHotKeyBits(std::uint32_t code);

// "HotKeyManagerHotKey" followed by the decimal code (0xC048 gives "...HotKeyManagerHotKey49224").
std::string HotKeyAtomName(std::uint32_t code);

// The code the main window registers: none for 0, and none for a negative EX_Hotkey, which
// could never toggle the window and would only take the combination from other programs.
std::optional<std::uint32_t> HotKeyToRegister(const OptionSet& options);

enum class HotKeyToggleAction {
  None,
  Hide,  // hide the window (FormHide runs), then HideTaskbarButton
  Show,  // show the window (FormShow runs), ShowTaskbarButton, bring it to the foreground
};

// HotKeyToggle's decision for a pressed code.
HotKeyToggleAction DecideHotKeyToggle(std::uint32_t pressed_code, const OptionSet& options,
                                      bool window_visible);

}  // namespace velumbra
