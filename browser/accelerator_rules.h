// What a key press inside a browser does before the engine sees it: F4 clears the browsing
// data, and with debugging disabled the developer-tools keys are swallowed. Pure decision;
// the GUI layer sets the engine's handled flag at once and performs the action afterwards.
// Actions follow a key's first press only: not its release, not the repeats of a held key,
// and not Alt+F4, which is the window's.
#pragma once

#include <cstdint>

#include "payload/option_set.h"

namespace velumbra {

enum class KeyEventKind { KeyDown, KeyUp, SystemKeyDown, SystemKeyUp };

// Virtual-key codes the shell reacts to.
inline constexpr std::uint32_t kVirtualKeyF4 = 0x73;
inline constexpr std::uint32_t kVirtualKeyF12 = 0x7B;
inline constexpr std::uint32_t kVirtualKeyI = 0x49;
inline constexpr std::uint32_t kVirtualKeyJ = 0x4A;
inline constexpr std::uint32_t kVirtualKeyC = 0x43;
inline constexpr std::uint32_t kVirtualKeyEscape = 0x1B;
inline constexpr std::uint32_t kVirtualKeyF5 = 0x74;
inline constexpr std::uint32_t kVirtualKeyR = 0x52;

struct KeyPress {
  std::uint32_t virtual_key = 0;
  KeyEventKind kind = KeyEventKind::KeyDown;
  bool ctrl_held = false;
  bool shift_held = false;
  // For a release: whether the press that started it reached this browser too. A menu or
  // dialog that took the press (Esc closing the context menu) leaves the page only the
  // release, which must not count as a key of the page. Always true for a press.
  bool press_reached_page = true;
  // For a press: the key was down already, and this is its auto-repeat.
  bool repeated = false;
};

enum class AcceleratorAction { None, ClearBrowserCache, CloseMainWindow };

struct AcceleratorDecision {
  AcceleratorAction action = AcceleratorAction::None;
  // True: the engine does not see the key.
  bool handled = false;

  bool operator==(const AcceleratorDecision&) const = default;
};

AcceleratorDecision DecideAcceleratorKey(const KeyPress& key, const OptionSet& options);

// The browser accelerator keys the engine offers by default (WebView2 acts on them itself;
// an engine without them has the control act on them): F5 and Ctrl+R reload, F12 and
// Ctrl+Shift+I, J or C open the developer tools. Presses only; keys the shell handled never get
// here.
enum class EngineKeyAction { None, Reload, ShowDeveloperTools };

EngineKeyAction EngineDefaultKeyAction(const KeyPress& key);

}  // namespace velumbra
