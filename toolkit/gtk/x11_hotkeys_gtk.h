// System-wide hotkeys on X11: key grabs on the root window stand in for RegisterHotKey. A
// grab another client already holds is refused, as Windows refuses a taken hotkey.
#pragma once

#include <functional>
#include <map>
#include <memory>

#include "app/hotkey_manager.h"

namespace velumbra {

class X11HotKeyRegistrar final : public HotKeyRegistrar {
 public:
  // `on_pressed` receives the registration identifier with its modifiers and virtual key,
  // as a hotkey message carries them.
  using PressedHandler =
      std::function<void(std::uint16_t id, std::uint32_t modifiers, std::uint32_t virtual_key)>;
  explicit X11HotKeyRegistrar(PressedHandler on_pressed);
  ~X11HotKeyRegistrar() override;
  X11HotKeyRegistrar(const X11HotKeyRegistrar&) = delete;
  X11HotKeyRegistrar& operator=(const X11HotKeyRegistrar&) = delete;

  bool RegisterHotKey(std::uint16_t id, std::uint32_t modifiers,
                      std::uint32_t virtual_key) override;
  bool UnregisterHotKey(std::uint16_t id) override;

  // For the root window's event filter: true when the X event was one of the grabbed keys.
  bool HandleRootEvent(const void* native_event);

 private:
  struct Grab {
    unsigned keycode = 0;
    unsigned x_modifiers = 0;
    std::uint32_t modifiers = 0;
    std::uint32_t virtual_key = 0;
  };
  void Ungrab(const Grab& grab);

  PressedHandler on_pressed_;
  std::map<std::uint16_t, Grab> grabs_;
  bool filter_installed_ = false;
};

}  // namespace velumbra
