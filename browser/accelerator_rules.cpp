#include "browser/accelerator_rules.h"

namespace velumbra {
namespace {

bool IsDownEvent(KeyEventKind kind) {
  return kind == KeyEventKind::KeyDown || kind == KeyEventKind::SystemKeyDown;
}

// Keys that would open the engine's developer tools, swallowed when debugging is disabled.
bool OpensDeveloperTools(const KeyPress& key) {
  if (key.virtual_key == kVirtualKeyF12) return true;
  return key.virtual_key == kVirtualKeyI && IsDownEvent(key.kind) && key.ctrl_held &&
         key.shift_held;
}

}  // namespace

AcceleratorDecision DecideAcceleratorKey(const KeyPress& key, const OptionSet& options) {
  // F4 works on every event kind, so it also fires while an input field has the focus.
  if (key.virtual_key == kVirtualKeyF4) return {AcceleratorAction::ClearBrowserCache, true};
  if (!options.EX_Disabledebug) return {};
  if (OpensDeveloperTools(key)) return {AcceleratorAction::None, true};
  // Esc leaves a locked-down full-screen window; the engine still gets the key. A release
  // whose press went elsewhere (a menu it closed) is not the page's Esc.
  if (key.virtual_key == kVirtualKeyEscape && options.EX_Launch_Fullscreen &&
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
