// What the shell's small fixed dialogs share on GTK: a caption bar of their own, CSS that
// wins over the theme, design sizes turned into GTK's pixels, and a modal run that keeps the
// main loop (and so the browsers) going.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace velumbra {

// Dialogs are laid out at 192 dpi; GTK works in 96-dpi pixels and scales for the monitor.
constexpr int DesignToPixels(int design_units) { return (design_units + 1) / 2; }

// A fixed-size toplevel with a header bar caption, the X title `title` and the role `role`.
// Without `close_box` the caption bar has no buttons at all.
GtkWidget* CreateFixedDialog(GtkWindow* parent, const std::string& title, const char* role,
                             bool close_box);

// Gives `css` to every widget now in the window, above the theme's rules.
void AddDialogCss(GtkWidget* window, const std::string& css);

// Shows the window modally and returns once EndModalDialog is called or the user closes it
// (close box, Alt+F4). The window is still alive afterwards: the caller reads it, then calls
// DestroyModalDialog.
void RunModalDialog(GtkWidget* window);
void EndModalDialog(GtkWidget* window);
void DestroyModalDialog(GtkWidget* window);

}  // namespace velumbra
