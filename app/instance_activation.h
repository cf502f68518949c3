// Single instance: the first single-instance process leaves its application window in the
// shared slot; a later one restores and raises that window and ends.
#pragma once

#include <cstdint>

#include "platform/instance_slot.h"

namespace velumbra {

// The windows of other processes, as the toolkit layer reaches them.
class InstanceWindows {
 public:
  virtual ~InstanceWindows() = default;
  // True when `window` still names a shell's application window.
  virtual bool IsLiveApplicationWindow(std::uint32_t window) = 0;
  // Restores a minimised main window of that process and brings it forward.
  virtual void RestoreAndRaise(std::uint32_t window) = 0;
};

// "Base_APP" followed by PathHash of the executable's full path: one slot per application.
// The path is taken as its file system compares paths, so on Windows two spellings that
// differ only in letter case are the same application (PathIdentityText).
std::string InstanceSlotName(const std::string& executable_path);

// True when another registered instance was found and activated; false when this process
// goes on (it registers itself when the slot is free or names a window that is gone).
bool ActivatePreviousInstance(platform::InstanceSlot& slot, std::uint32_t own_window,
                              InstanceWindows& windows);

}  // namespace velumbra
