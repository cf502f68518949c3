#include "toolkit/gtk/clear_data_dialog_gtk.h"

#include <string>

#include "toolkit/gtk/dialog_window_gtk.h"
#include "toolkit/gtk/theme_gtk.h"
#include "app/theme_table.h"
#include "browser/clear_browsing_data_rules.h"

namespace velumbra {
namespace {

constexpr const char* kClearDataCss = R"css(
.clear-data { font-family: "Segoe UI", sans-serif; font-size: 12px; }
.clear-data-check label { font-size: 14px; }
.clear-data-hint { color: #808080; }
)css";

// The dialog's own picture is not shipped on Linux; the theme's clear icon stands in.
constexpr const char* kClearButtonIcon = "edit-clear";
constexpr int kButtonIconPixels = 24;  // the 48-unit image list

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

void Place(GtkWidget* fixed, GtkWidget* child, int design_x, int design_y, int design_width,
           int design_height) {
  gtk_widget_set_size_request(child, DesignToPixels(design_width), DesignToPixels(design_height));
  gtk_fixed_put(GTK_FIXED(fixed), child, DesignToPixels(design_x), DesignToPixels(design_y));
}

// BitBtn1: picture, a 20-unit gap, then the caption.
GtkWidget* CreateClearButton() {
  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, DesignToPixels(20));
  gtk_widget_set_halign(content, GTK_ALIGN_CENTER);
  GtkWidget* image = gtk_image_new_from_icon_name(kClearButtonIcon, GTK_ICON_SIZE_BUTTON);
  gtk_image_set_pixel_size(GTK_IMAGE(image), kButtonIconPixels);
  gtk_box_pack_start(GTK_BOX(content), image, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(content), gtk_label_new(std::string(kClearButtonText).c_str()), FALSE,
                     FALSE, 0);
  GtkWidget* button = gtk_button_new();
  gtk_container_add(GTK_CONTAINER(button), content);
  return button;
}

}  // namespace

std::uint8_t AskClearBrowsingData(GtkWindow* parent, const OptionSet& /*options*/) {
  ClearDialogState state;
  // Only the close box: the texts are Chinese whatever EX_Language_ID says.
  state.window =
      CreateFixedDialog(parent, std::string(kClearDialogCaption), "velumbra-clear-data", true);
  gtk_window_set_position(GTK_WINDOW(state.window), GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_style_context_add_class(gtk_widget_get_style_context(state.window), "clear-data");

  GtkWidget* client = gtk_fixed_new();
  gtk_widget_set_size_request(client, DesignToPixels(853), DesignToPixels(425));
  gtk_container_add(GTK_CONTAINER(state.window), client);

  state.check_box = gtk_check_button_new_with_label(std::string(kClearCheckBoxText).c_str());
  gtk_style_context_add_class(gtk_widget_get_style_context(state.check_box), "clear-data-check");
  Place(client, state.check_box, 160, 96, 481, 34);

  GtkWidget* hint = gtk_label_new(std::string(kClearHintText).c_str());
  gtk_label_set_xalign(GTK_LABEL(hint), 0.0f);
  gtk_style_context_add_class(gtk_widget_get_style_context(hint), "clear-data-hint");
  Place(client, hint, 42, 176, 800, 32);

  GtkWidget* button = CreateClearButton();
  g_signal_connect(button, "clicked", G_CALLBACK(OnClearClicked), &state);
  Place(client, button, 288, 288, 242, 82);

  // The style chosen for the whole application: these dialogs have no style of their own.
  ApplyThemeToWindow(state.window, DialogThemeName(""));
  AddDialogCss(state.window, kClearDataCss);
  gtk_widget_grab_focus(button);
  RunModalDialog(state.window);
  DestroyModalDialog(state.window);
  return state.answer;
}

}  // namespace velumbra
