// The desktop toolkit on Windows: Win32.
#pragma once

#include <memory>

#include "app/desktop_toolkit.h"

namespace velumbra {

std::unique_ptr<DesktopToolkit> CreateWin32DesktopToolkit();

}  // namespace velumbra
