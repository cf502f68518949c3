// The splash window (TForm_Preview_Splash) on GTK.
#pragma once

#include <gtk/gtk.h>

#include "payload/option_set.h"

namespace velumbra {

// Shows the splash, modal over `main_window`, and returns at once: the main loop keeps
// running so the start page loads behind it. The splash closes itself by its timer once the
// page has loaded and EX_SplashDelay has run out, or after 20 seconds. Whether to show it at
// all (ShouldShowSplash) is the caller's. A picture whose format is not recognised throws
// std::runtime_error before anything is shown.
void ShowSplashScreen(GtkWindow* main_window, const OptionSet& options);

}  // namespace velumbra
