// The shell's themes as GTK styling: each theme's CSS on the screen once, picked by a window's
// style class.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "app/theme_table.h"

namespace velumbra {

// Applies a theme of the shell's table to a window (no change for an unknown name).
void ApplyThemeToWindow(GtkWidget* window, const std::string& theme_name);
void ApplyThemeToWindow(GtkWidget* window, const Theme& theme);

}  // namespace velumbra
