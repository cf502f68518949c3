// The what's-new window (TForm_WhatsNew) and the update's progress window on GTK.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "app/desktop_toolkit.h"
#include "app/update_progress_description.h"
#include "app/whats_new_description.h"

namespace velumbra {

// Modal; returns once closed by its button or otherwise.
void ShowWhatsNewDialog(GtkWindow* parent, const WhatsNewDescription& dialog);

std::unique_ptr<UpdateProgressWindow> ShowUpdateProgressWindow(
    GtkWindow* parent, const UpdateProgressDescription& window, std::function<void()> on_cancel);

}  // namespace velumbra
