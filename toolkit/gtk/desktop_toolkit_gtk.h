// The desktop toolkit on Linux: GTK 3 with WebKitGTK, X11 for the instance slot's window
// messages and the hotkeys, an application indicator for the tray.
#pragma once

#include <memory>

#include "app/desktop_toolkit.h"

namespace velumbra {

std::unique_ptr<DesktopToolkit> CreateGtkDesktopToolkit();

}  // namespace velumbra
