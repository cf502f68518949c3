#include "platform/instance_slot.h"

#include <atomic>

namespace velumbra::platform {

// The cell is shared with other processes and read without a lock: atomic access keeps each
// read and write whole.
bool InstanceSlot::IsUsable() const { return cell_ != nullptr; }

std::uint32_t InstanceSlot::Read() const {
  if (cell_ == nullptr) return 0;
  return std::atomic_ref<std::uint32_t>(*cell_).load();
}

void InstanceSlot::Write(std::uint32_t value) {
  if (cell_ == nullptr) return;
  std::atomic_ref<std::uint32_t>(*cell_).store(value);
}

}  // namespace velumbra::platform
