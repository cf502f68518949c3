// The start-up sequence's toolkit on Linux: GTK, the hidden application window that stands
// for the process in the instance slot, message boxes, and the main window's message loop.
#pragma once

#include <memory>

#include "app/startup.h"

namespace velumbra {

std::unique_ptr<ShellPlatform> CreateGtkShellPlatform();

}  // namespace velumbra
