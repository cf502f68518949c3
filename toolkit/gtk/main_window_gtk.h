// The main window on Linux: a GTK window with a header bar (its menu stands in for the
// system menu) that holds either the single browser or a notebook of tab pages. A loaded page
// marks it with the X property _VELUMBRA_PAGE_LOADED, so scripts and tests can wait for it.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "app/main_window_view.h"

namespace velumbra {

class GtkMainWindow : public MainWindowView {
 public:
  virtual GtkWindow* window() const = 0;
};

std::unique_ptr<GtkMainWindow> CreateGtkMainWindow();

}  // namespace velumbra
