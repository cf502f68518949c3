#include "toolkit/gtk/exit_password_dialog_gtk.h"

#include "app/exit_password_rules.h"
#include "toolkit/gtk/dialog_controls_gtk.h"
#include "toolkit/gtk/dialog_window_gtk.h"

namespace velumbra {
namespace {

// A flat button shows its frame only under the mouse; disabled, its caption greys out.
constexpr const char* kFlatButtonCss = R"css(
.exit-password button.flat { border-color: transparent; }
.exit-password button.flat:hover { border-color: #a0a0a0; }
.exit-password button:disabled label { color: #a0a0a0; }
)css";

struct ExitPasswordState {
  GtkWidget* window = nullptr;
  GtkWidget* ok_button = nullptr;
};

void OnEditChanged(GtkEditable* edit, gpointer data) {
  auto* state = static_cast<ExitPasswordState*>(data);
  gtk_widget_set_sensitive(state->ok_button,
                           ExitPasswordOkEnabled(gtk_entry_get_text(GTK_ENTRY(edit))));
}

// Enter in the edit presses "确认", but only while it may be pressed.
void OnEditActivated(GtkEntry*, gpointer data) {
  auto* state = static_cast<ExitPasswordState*>(data);
  if (gtk_widget_is_sensitive(state->ok_button)) gtk_button_clicked(GTK_BUTTON(state->ok_button));
}

}  // namespace

std::string AskExitPasswordText(GtkWindow* parent, const ExitPasswordDescription& dialog) {
  ExitPasswordState state;
  const DialogParts parts =
      CreateDescribedDialog(parent, dialog.window, "velumbra-exit-password", "exit-password");
  state.window = parts.window;

  GtkWidget* edit = gtk_entry_new();
  gtk_entry_set_visibility(GTK_ENTRY(edit), FALSE);
  gtk_entry_set_invisible_char(GTK_ENTRY(edit), static_cast<gunichar>(dialog.mask_character));
  Place(parts.client, edit, dialog.edit);

  GtkWidget* label = CreateDescribedLabel(dialog.label);
  gtk_label_set_yalign(GTK_LABEL(label), 0.5f);  // centred beside the edit
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), edit);
  Place(parts.client, label, dialog.label.place);

  state.ok_button = gtk_button_new_with_label(dialog.ok_button.text.c_str());
  gtk_button_set_relief(GTK_BUTTON(state.ok_button), GTK_RELIEF_NONE);  // a flat button
  gtk_widget_set_sensitive(state.ok_button, FALSE);
  g_signal_connect_swapped(state.ok_button, "clicked", G_CALLBACK(EndModalDialog), state.window);
  Place(parts.client, state.ok_button, dialog.ok_button.place);

  g_signal_connect(edit, "changed", G_CALLBACK(OnEditChanged), &state);
  g_signal_connect(edit, "activate", G_CALLBACK(OnEditActivated), &state);

  AddDialogCss(state.window, kFlatButtonCss);
  gtk_widget_grab_focus(edit);
  RunModalDialog(state.window);
  std::string text = gtk_entry_get_text(GTK_ENTRY(edit));
  DestroyModalDialog(state.window);
  return text;
}

}  // namespace velumbra
