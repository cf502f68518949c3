// The splash window (TForm_Preview_Splash) on GTK.
#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "app/desktop_toolkit.h"
#include "app/splash_description.h"

namespace velumbra {

// Shows the splash, modal over `main_window`, and returns at once: the main loop keeps
// running so the start page loads behind it. A picture whose format is not recognised throws
// std::runtime_error before anything is shown.
std::unique_ptr<SplashWindow> ShowSplashWindow(GtkWindow* main_window,
                                               const SplashDescription& splash);

}  // namespace velumbra
