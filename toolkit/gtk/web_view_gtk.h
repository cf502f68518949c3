// The browser control on Linux: a WebKitGTK web view inside a container widget. The view is
// made at activation, because its profile folder and private mode are fixed when it is.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "browser/browser_control.h"

namespace velumbra {

// A new control; `container()` is the widget to place in a window.
class GtkBrowserControl;
std::unique_ptr<GtkBrowserControl> CreateGtkBrowserControl();

class GtkBrowserControl : public BrowserControl {
 public:
  virtual GtkWidget* container() const = 0;
};

// The WebKitGTK version, standing where the engine's runtime version is checked.
std::string EngineRuntimeVersion();

}  // namespace velumbra
