// System hotkeys on Windows: RegisterHotKey for a message-only window, WM_HOTKEY reported to
// the session, and the global atom table that names each registration.
#pragma once

#include <memory>

#include "app/desktop_toolkit.h"
#include "app/hotkey_manager.h"

namespace velumbra {

std::unique_ptr<HotKeyRegistrar> CreateWin32HotKeyRegistrar(
    DesktopToolkit::HotKeyPressed on_pressed);

// GlobalAddAtomW and GlobalDeleteAtom.
class Win32GlobalAtoms final : public HotKeyAtoms {
 public:
  std::uint16_t AddAtom(std::string_view name) override;
  void DeleteAtom(std::uint16_t atom) override;
};

}  // namespace velumbra
