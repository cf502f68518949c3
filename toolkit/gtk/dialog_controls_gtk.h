// The controls of a described dialog on GTK: each at its described place and size, in its
// described colour, font and alignment.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "app/dialog_description.h"

namespace velumbra {

// Puts `child` into the fixed area at its described place, at its described size.
void Place(GtkWidget* fixed, GtkWidget* child, const DesignRect& place);

// A label with the described text, alignment, colour and font, its text at the top of its
// place as the Windows labels draw it.
GtkWidget* CreateDescribedLabel(const DialogText& text);
// Gives the labels in `widget` (itself, or those inside it such as a check box's) the
// described colour and font.
void ApplyTextStyle(GtkWidget* widget, const DialogText& text);

// A button with a themed picture before its caption, as the description spaces them.
GtkWidget* CreateGlyphButton(const std::string& text, const char* icon_name,
                             const ButtonGlyph& glyph);

}  // namespace velumbra
