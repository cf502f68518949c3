// The what's-new window (TForm_WhatsNew) and the update's progress window on GTK.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>

#include "app/desktop_toolkit.h"
#include "payload/option_set.h"
#include "update/update_texts.h"

namespace velumbra {

// Modal; returns once closed by its button or otherwise.
void ShowWhatsNewDialog(GtkWindow* parent, const OptionSet& options, const WhatsNewTexts& texts);

std::unique_ptr<UpdateProgressWindow> ShowUpdateProgressWindow(GtkWindow* parent,
                                                               const OptionSet& options,
                                                               const UpdateProgressTexts& texts,
                                                               std::function<void()> on_cancel);

}  // namespace velumbra
