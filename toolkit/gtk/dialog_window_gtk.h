// What the shell's small fixed dialogs share on GTK: a caption bar of their own, the
// description's design units turned into GTK's pixels, its fonts as CSS that wins over the
// theme, and a modal run that keeps the main loop (and so the browsers) going.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "app/dialog_description.h"

namespace velumbra {

// Dialogs are laid out at 192 dpi; GTK works in 96-dpi pixels and scales for the monitor.
constexpr int DesignToPixels(int design_units) { return (design_units + 1) / 2; }

// A fixed-size toplevel with a header bar caption, the X title `title` and the role `role`.
// Without `close_box` the caption bar has no buttons at all.
GtkWidget* CreateFixedDialog(GtkWindow* parent, const std::string& title, const char* role,
                             bool close_box);

// A described dialog window, centred over `parent`, in its theme and font, carrying the
// style class `style_class`; `client` is the fixed area of the described client size that
// its controls are placed in.
struct DialogParts {
  GtkWidget* window;
  GtkWidget* client;
};
DialogParts CreateDescribedDialog(GtkWindow* parent, const DialogWindow& window, const char* role,
                                  const char* style_class);

// "font-family: ...; font-size: ...px;" for a described font.
std::string CssFont(const DialogFont& font);

// Gives `css` to every widget now in the window, above the theme's rules.
void AddDialogCss(GtkWidget* window, const std::string& css);
// Gives `css` to `widget` and every widget now inside it, above the dialog's own rules, so a
// control's own colour or font wins over the dialog's.
void AddControlCss(GtkWidget* widget, const std::string& css);

// Shows the window modally and returns once EndModalDialog is called or the user closes it
// (close box, Alt+F4). The window is still alive afterwards: the caller reads it, then calls
// DestroyModalDialog.
void RunModalDialog(GtkWidget* window);
void EndModalDialog(GtkWidget* window);
void DestroyModalDialog(GtkWidget* window);

}  // namespace velumbra
