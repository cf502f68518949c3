#include "toolkit/gtk/exit_password_dialog_gtk.h"

#include "toolkit/gtk/dialog_window_gtk.h"
#include "app/exit_password_rules.h"
#include "toolkit/gtk/theme_gtk.h"
#include "app/theme_table.h"

namespace velumbra {
namespace {

// The layout is this shell's own: a labelled edit with the button below it, at 192 dpi.
constexpr int kClientWidth = 640;
constexpr int kClientHeight = 230;
constexpr int kLabelLeft = 40;
constexpr int kEditLeft = 210;
constexpr int kEditTop = 40;
constexpr int kEditWidth = 390;
constexpr int kEditHeight = 60;
constexpr int kButtonLeft = 240;
constexpr int kButtonTop = 130;
constexpr int kButtonWidth = 160;
constexpr int kButtonHeight = 64;

// A flat button shows its frame only under the mouse; disabled, its caption greys out.
std::string DialogCss() {
  return ".exit-password { font-family: \"" + std::string(kExitPasswordDialogFont) +
         "\", sans-serif; font-size: 12px; }\n"
         ".exit-password button.flat { border-color: transparent; }\n"
         ".exit-password button.flat:hover { border-color: #a0a0a0; }\n"
         ".exit-password button:disabled label { color: #a0a0a0; }\n";
}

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

void Place(GtkWidget* fixed, GtkWidget* child, int design_x, int design_y) {
  gtk_fixed_put(GTK_FIXED(fixed), child, DesignToPixels(design_x), DesignToPixels(design_y));
}

}  // namespace

std::string AskExitPasswordText(GtkWindow* parent, const OptionSet& /*options*/) {
  ExitPasswordState state;
  state.window = CreateFixedDialog(parent, std::string(kExitPasswordDialogCaption),
                                   "velumbra-exit-password", true);
  gtk_window_set_position(GTK_WINDOW(state.window), GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_style_context_add_class(gtk_widget_get_style_context(state.window), "exit-password");

  GtkWidget* client = gtk_fixed_new();
  gtk_widget_set_size_request(client, DesignToPixels(kClientWidth), DesignToPixels(kClientHeight));
  gtk_container_add(GTK_CONTAINER(state.window), client);

  GtkWidget* edit = gtk_entry_new();
  gtk_entry_set_visibility(GTK_ENTRY(edit), FALSE);
  gtk_entry_set_invisible_char(GTK_ENTRY(edit), static_cast<gunichar>(kExitPasswordMaskChar));
  gtk_widget_set_size_request(edit, DesignToPixels(kEditWidth), DesignToPixels(kEditHeight));
  Place(client, edit, kEditLeft, kEditTop);

  GtkWidget* label = gtk_label_new(std::string(kExitPasswordLabel).c_str());
  gtk_label_set_mnemonic_widget(GTK_LABEL(label), edit);
  gtk_widget_set_size_request(label, -1, DesignToPixels(kEditHeight));
  Place(client, label, kLabelLeft, kEditTop);

  state.ok_button = gtk_button_new_with_label(std::string(kExitPasswordOkCaption).c_str());
  gtk_button_set_relief(GTK_BUTTON(state.ok_button), GTK_RELIEF_NONE);  // a flat button
  gtk_widget_set_size_request(state.ok_button, DesignToPixels(kButtonWidth),
                              DesignToPixels(kButtonHeight));
  gtk_widget_set_sensitive(state.ok_button, FALSE);
  g_signal_connect_swapped(state.ok_button, "clicked", G_CALLBACK(EndModalDialog), state.window);
  Place(client, state.ok_button, kButtonLeft, kButtonTop);

  g_signal_connect(edit, "changed", G_CALLBACK(OnEditChanged), &state);
  g_signal_connect(edit, "activate", G_CALLBACK(OnEditActivated), &state);

  ApplyThemeToWindow(state.window, DialogThemeName(""));  // the application-wide style
  AddDialogCss(state.window, DialogCss());
  gtk_widget_grab_focus(edit);
  RunModalDialog(state.window);
  std::string text = gtk_entry_get_text(GTK_ENTRY(edit));
  DestroyModalDialog(state.window);
  return text;
}

}  // namespace velumbra
