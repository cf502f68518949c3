// The exit password dialog (TForm_ExitPassword) on GTK.
#pragma once

#include <gtk/gtk.h>

#include <string>

#include "app/exit_password_description.h"

namespace velumbra {

// Shows the dialog modally, centred over `parent`, and returns the text entered, whether the
// user closed it with "确认" or with its close box. The caller compares it; nothing logs it.
std::string AskExitPasswordText(GtkWindow* parent, const ExitPasswordDescription& dialog);

}  // namespace velumbra
