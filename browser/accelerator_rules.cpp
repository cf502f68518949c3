#include "browser/accelerator_rules.h"

namespace velumbra {
namespace {

bool IsDownEvent(KeyEventKind kind) {
  return kind == KeyEventKind::KeyDown || kind == KeyEventKind::SystemKeyDown;
}

bool IsSystemKey(KeyEventKind kind) {
  return kind == KeyEventKind::SystemKeyDown || kind == KeyEventKind::SystemKeyUp;
}

// A key's first press, the one event a shell action follows.
bool IsFirstPress(const KeyPress& key) {
  return key.kind == KeyEventKind::KeyDown && !key.repeated;
}

// Keys that would open the engine's developer tools (the tools, the console, the element
// picker), swallowed when debugging is disabled.
bool OpensDeveloperTools(const KeyPress& key) {
  if (key.virtual_key == kVirtualKeyF12) return true;
  const bool tools_letter = key.virtual_key == kVirtualKeyI || key.virtual_key == kVirtualKeyJ ||
                            key.virtual_key == kVirtualKeyC;
  return tools_letter && IsDownEvent(key.kind) && key.ctrl_held && key.shift_held;
}

}  // namespace

AcceleratorDecision DecideAcceleratorKey(const KeyPress& key, const OptionSet& options) {
  // F4 is the shell's whole key, also inside an input field; Alt+F4 arrives as a system key
  // and is left to the window, which closes.
  if (key.virtual_key == kVirtualKeyF4 && !IsSystemKey(key.kind)) {
    return {IsFirstPress(key) ? AcceleratorAction::ClearBrowserCache : AcceleratorAction::None,
            true};
  }
  if (!options.EX_Disabledebug) return {};
  if (OpensDeveloperTools(key)) return {AcceleratorAction::None, true};
  // Esc leaves a locked-down full-screen window; the engine still gets the key.
  if (key.virtual_key == kVirtualKeyEscape && options.EX_Launch_Fullscreen && IsFirstPress(key) &&
      key.press_reached_page) {
    return {AcceleratorAction::CloseMainWindow, false};
  }
  return {};
}

EngineKeyAction EngineDefaultKeyAction(const KeyPress& key) {
  if (!IsDownEvent(key.kind)) return EngineKeyAction::None;
  if (key.virtual_key == kVirtualKeyF5) return EngineKeyAction::Reload;
  if (key.virtual_key == kVirtualKeyR && key.ctrl_held) return EngineKeyAction::Reload;
  if (OpensDeveloperTools(key)) return EngineKeyAction::ShowDeveloperTools;
  return EngineKeyAction::None;
}

}  // namespace velumbra
