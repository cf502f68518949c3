// What a key press inside a browser does before the engine sees it: F4 clears the browsing
// data, and with debugging disabled the developer-tools keys are swallowed. Pure decision;
// the GUI layer performs the action and sets the engine's handled flag.
#pragma once

#include <cstdint>

#include "payload/option_set.h"

namespace velumbra {

enum class KeyEventKind { KeyDown, KeyUp, SystemKeyDown, SystemKeyUp };

// Virtual-key codes the shell reacts to.
inline constexpr std::uint32_t kVirtualKeyF4 = 0x73;
inline constexpr std::uint32_t kVirtualKeyF12 = 0x7B;
inline constexpr std::uint32_t kVirtualKeyI = 0x49;
inline constexpr std::uint32_t kVirtualKeyEscape = 0x1B;

struct KeyPress {
  std::uint32_t virtual_key = 0;
  KeyEventKind kind = KeyEventKind::KeyDown;
  bool ctrl_held = false;
  bool shift_held = false;
};

enum class AcceleratorAction { None, ClearBrowserCache, CloseMainWindow };

struct AcceleratorDecision {
  AcceleratorAction action = AcceleratorAction::None;
  // True: the engine does not see the key.
  bool handled = false;

  bool operator==(const AcceleratorDecision&) const = default;
};

AcceleratorDecision DecideAcceleratorKey(const KeyPress& key, const OptionSet& options);

}  // namespace velumbra
