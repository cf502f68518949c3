#include <windows.h>

#include "platform/instance_slot.h"
#include "platform/win_text.h"

namespace velumbra::platform {

struct InstanceSlot::SystemHandles {
  HANDLE section = nullptr;
};

InstanceSlot::InstanceSlot(const std::string& name) : handles_(std::make_unique<SystemHandles>()) {
  const std::wstring wide_name = Utf8ToWide(name);
  HANDLE section = ::OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, wide_name.c_str());
  bool created = false;
  if (section == nullptr) {
    // Backed by the paging file, so the section goes away with its last handle.
    section = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                   sizeof(std::uint32_t), wide_name.c_str());
    if (section == nullptr) return;
    // Another process may have created it between our open and create: leave its value.
    created = ::GetLastError() != ERROR_ALREADY_EXISTS;
  }
  void* view = ::MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(std::uint32_t));
  if (view == nullptr) {
    ::CloseHandle(section);
    return;
  }
  handles_->section = section;
  cell_ = static_cast<std::uint32_t*>(view);
  if (created) Write(0);
}

InstanceSlot::~InstanceSlot() {
  if (cell_ != nullptr) ::UnmapViewOfFile(cell_);
  if (handles_->section != nullptr) ::CloseHandle(handles_->section);
}

}  // namespace velumbra::platform
