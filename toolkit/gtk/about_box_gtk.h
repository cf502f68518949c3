// The About box (TForm_About_Reward) on GTK.
#pragma once

#include <gtk/gtk.h>

#include "app/about_box_description.h"

namespace velumbra {

// Shows the About box modally over `parent`; returns once the user has closed it.
void ShowAboutBoxDialog(GtkWindow* parent, const AboutBoxDescription& about);

}  // namespace velumbra
