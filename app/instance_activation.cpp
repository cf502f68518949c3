#include "app/instance_activation.h"

#include "payload/path_hash.h"
#include "platform/path_identity.h"

namespace velumbra {

std::string InstanceSlotName(const std::string& executable_path) {
  return "Base_APP" + PathHash(platform::PathIdentityText(executable_path));
}

bool ActivatePreviousInstance(platform::InstanceSlot& slot, std::uint32_t own_window,
                              InstanceWindows& windows) {
  if (!slot.IsUsable()) return false;
  const std::uint32_t stored = slot.Read();
  // A handle left by a process that has ended is replaced, not activated.
  if (stored == 0 || !windows.IsLiveApplicationWindow(stored)) {
    slot.Write(own_window);
    return false;
  }
  windows.RestoreAndRaise(stored);
  return true;
}

}  // namespace velumbra
