// RCDATA resources of the running executable, looked up by name (case-insensitively).
// Windows: the real resource section (FindResource). Linux: the resource block that the
// packer places in the executable image in front of the content payload.
#pragma once

#include <optional>
#include <string_view>

#include "platform/bytes.h"

namespace velumbra {

std::optional<Bytes> LoadOwnRcData(std::string_view name);

}  // namespace velumbra
