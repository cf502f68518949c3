// The application's icon (ApplicationIconPng: the vendor's or the shell's own) as a picture
// for GTK windows.
#pragma once

#include <gtk/gtk.h>

namespace velumbra {

// A new reference, or null when the shell carries no icon.
GdkPixbuf* LoadApplicationIcon();

}  // namespace velumbra
