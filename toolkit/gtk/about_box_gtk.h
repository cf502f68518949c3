// The About box (TForm_About_Reward) on GTK.
#pragma once

#include <gtk/gtk.h>

#include "payload/option_set.h"

namespace velumbra {

// Fills and shows the About box modally over `parent`; returns once the user has closed it.
void ShowAboutBoxDialog(GtkWindow* parent, const OptionSet& options);

}  // namespace velumbra
