// The clear-browsing-data dialog (TForm_ClearBrowsingData) on GTK.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>

#include "app/clear_data_description.h"

namespace velumbra {

// Shows the dialog modally over `parent` and returns its answer: kClearNothing when it was
// closed without the button, else kClearCache or kClearCacheAndPasswords.
std::uint8_t AskClearBrowsingData(GtkWindow* parent, const ClearDataDescription& dialog);

}  // namespace velumbra
