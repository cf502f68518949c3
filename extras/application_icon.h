// The packaged application's icon as PNG bytes: the vendor's (velumbra-pack pack --icon), or
// the shell's own. The Linux shell's window, tray and About box show it, and anything that
// places the icon outside the executable (a desktop entry) takes it from here.
#pragma once

#include "extras/resource_utils.h"
#include "platform/bytes.h"

namespace velumbra {

// The resource that carries the icon in the Linux shell's resource block.
inline constexpr char kApplicationIconResource[] = "APP_ICON";

// Empty when the executable carries no such resource (the Windows shell keeps its icon as an
// icon group instead, which the window classes load by name).
Bytes ApplicationIconPng();
Bytes ApplicationIconPng(const ResourceLookup& lookup);

}  // namespace velumbra
