#include "toolkit/gtk/clear_data_dialog_gtk.h"

#include <string>

#include "browser/clear_browsing_data_rules.h"
#include "toolkit/gtk/dialog_controls_gtk.h"
#include "toolkit/gtk/dialog_window_gtk.h"

namespace velumbra {
namespace {

// The dialog's own picture is not shipped on Linux; the theme's clear icon stands in.
constexpr const char* kClearButtonIcon = "edit-clear";

struct ClearDialogState {
  GtkWidget* window = nullptr;
  GtkWidget* check_box = nullptr;
  std::uint8_t answer = kClearNothing;
};

void OnClearClicked(GtkButton*, gpointer data) {
  auto* state = static_cast<ClearDialogState*>(data);
  state->answer =
      ClearKindForButton(gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(state->check_box)));
  EndModalDialog(state->window);
}

GtkWidget* CreateCheckBox(const DialogText& text) {
  GtkWidget* check_box = gtk_check_button_new_with_label(text.text.c_str());
  ApplyTextStyle(check_box, text);
  return check_box;
}

}  // namespace

std::uint8_t AskClearBrowsingData(GtkWindow* parent, const ClearDataDescription& dialog) {
  ClearDialogState state;
  const DialogParts parts =
      CreateDescribedDialog(parent, dialog.window, "velumbra-clear-data", "clear-data");
  state.window = parts.window;

  state.check_box = CreateCheckBox(dialog.check_box);
  Place(parts.client, state.check_box, dialog.check_box.place);
  Place(parts.client, CreateDescribedLabel(dialog.hint), dialog.hint.place);

  GtkWidget* button = CreateGlyphButton(dialog.button.text, kClearButtonIcon, dialog.button_glyph);
  g_signal_connect(button, "clicked", G_CALLBACK(OnClearClicked), &state);
  Place(parts.client, button, dialog.button.place);

  gtk_widget_grab_focus(button);
  RunModalDialog(state.window);
  DestroyModalDialog(state.window);
  return state.answer;
}

}  // namespace velumbra
