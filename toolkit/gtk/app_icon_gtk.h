// The application's icon (the resource APP_ICON in the shell's resource block) as a picture
// for GTK windows.
#pragma once

#include <gtk/gtk.h>

namespace velumbra {

// A new reference, or null when the shell carries no icon.
GdkPixbuf* LoadApplicationIcon();

}  // namespace velumbra
