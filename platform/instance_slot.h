// A named 4-byte cell shared by every process that opens the same name. It lives as long
// as some process holds it open; the last holder to go takes it with it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace velumbra::platform {

class InstanceSlot {
 public:
  // Opens the cell of that name, or creates it holding 0. On failure the slot is unusable.
  explicit InstanceSlot(const std::string& name);
  ~InstanceSlot();
  InstanceSlot(const InstanceSlot&) = delete;
  InstanceSlot& operator=(const InstanceSlot&) = delete;

  bool IsUsable() const;
  // 0 when unusable.
  std::uint32_t Read() const;
  // Does nothing when unusable.
  void Write(std::uint32_t value);

 private:
  struct SystemHandles;  // per target
  std::unique_ptr<SystemHandles> handles_;
  std::uint32_t* cell_ = nullptr;
};

}  // namespace velumbra::platform
