// Linux: the running executable's own resource block.
#include "payload/own_resources.h"
#include "payload/resource_block.h"
#include "platform/process_env.h"

namespace velumbra {

std::optional<Bytes> LoadOwnRcData(std::string_view name) {
  return FindResourceInImageFile(platform::ExecutablePath(), kResourceTypeRcData, name);
}

}  // namespace velumbra
