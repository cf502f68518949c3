#include "toolkit/gtk/dialog_window_gtk.h"

#include "toolkit/gtk/theme_gtk.h"

namespace velumbra {
namespace {

constexpr const char* kModalLoopKey = "velumbra-modal-loop";
// The dialog's own rules win over the theme's, a control's own over the dialog's.
constexpr guint kDialogCssPriority = GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1;
constexpr guint kControlCssPriority = GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2;

struct ProviderAtPriority {
  GtkStyleProvider* provider;
  guint priority;
};

void AddProviderToTree(GtkWidget* widget, gpointer data) {
  const auto* css = static_cast<const ProviderAtPriority*>(data);
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), css->provider,
                                 css->priority);
  // gtk_container_forall also reaches internal children, such as the header bar's title.
  if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(GTK_CONTAINER(widget), AddProviderToTree, data);
  }
}

void AddCssToTree(GtkWidget* widget, const std::string& css, guint priority) {
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  ProviderAtPriority data{GTK_STYLE_PROVIDER(provider), priority};
  AddProviderToTree(widget, &data);
  g_object_unref(provider);  // the style contexts hold it now
}

gboolean OnModalDelete(GtkWidget* window, GdkEvent*, gpointer) {
  EndModalDialog(window);
  return TRUE;  // the caller still reads the dialog before destroying it
}

void OnModalDestroy(GtkWidget* window, gpointer) { EndModalDialog(window); }

}  // namespace

GtkWidget* CreateFixedDialog(GtkWindow* parent, const std::string& title, const char* role,
                             bool close_box) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  gtk_window_set_role(GTK_WINDOW(window), role);
  gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
  gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
  if (parent != nullptr) gtk_window_set_transient_for(GTK_WINDOW(window), parent);

  GtkWidget* header = gtk_header_bar_new();
  gtk_header_bar_set_title(GTK_HEADER_BAR(header), title.c_str());
  gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(header), close_box);
  gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(header), close_box ? ":close" : ":");
  gtk_window_set_titlebar(GTK_WINDOW(window), header);
  gtk_widget_show(header);
  return window;
}

DialogParts CreateDescribedDialog(GtkWindow* parent, const DialogWindow& window, const char* role,
                                  const char* style_class) {
  GtkWidget* dialog = CreateFixedDialog(parent, window.caption, role, window.close_box);
  gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER_ON_PARENT);
  gtk_style_context_add_class(gtk_widget_get_style_context(dialog), style_class);
  ApplyThemeToWindow(dialog, window.theme);
  // The window's font reaches every control that has none of its own.
  AddCssToTree(dialog, "window { " + CssFont(window.font) + " }\n", kDialogCssPriority);
  GtkWidget* client = gtk_fixed_new();
  gtk_widget_set_size_request(client, DesignToPixels(window.client.width),
                              DesignToPixels(window.client.height));
  gtk_container_add(GTK_CONTAINER(dialog), client);
  return {dialog, client};
}

std::string CssFont(const DialogFont& font) {
  std::string families;
  for (const std::string& family : font.families) families += "\"" + family + "\", ";
  return "font-family: " + families +
         "sans-serif; font-size: " + std::to_string(DesignToPixels(font.height)) + "px;" +
         (font.bold ? " font-weight: bold;" : "");
}

void AddDialogCss(GtkWidget* window, const std::string& css) {
  AddCssToTree(window, css, kDialogCssPriority);
}

void AddControlCss(GtkWidget* widget, const std::string& css) {
  AddCssToTree(widget, css, kControlCssPriority);
}

void RunModalDialog(GtkWidget* window) {
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_object_set_data(G_OBJECT(window), kModalLoopKey, loop);
  const gulong delete_id =
      g_signal_connect(window, "delete-event", G_CALLBACK(OnModalDelete), nullptr);
  const gulong destroy_id =
      g_signal_connect(window, "destroy", G_CALLBACK(OnModalDestroy), nullptr);
  // Held until DestroyModalDialog, so the dialog can be read even if something else destroyed it.
  g_object_ref(window);

  gtk_window_set_modal(GTK_WINDOW(window), TRUE);
  gtk_widget_show_all(window);
  // A nested loop, as gtk_dialog_run does: pages, timers and the server go on meanwhile.
  g_main_loop_run(loop);

  g_object_set_data(G_OBJECT(window), kModalLoopKey, nullptr);
  for (const gulong id : {delete_id, destroy_id}) {
    if (g_signal_handler_is_connected(window, id)) g_signal_handler_disconnect(window, id);
  }
  g_main_loop_unref(loop);
}

void DestroyModalDialog(GtkWidget* window) {
  gtk_widget_destroy(window);
  g_object_unref(window);  // the reference RunModalDialog took
}

void EndModalDialog(GtkWidget* window) {
  auto* loop = static_cast<GMainLoop*>(g_object_get_data(G_OBJECT(window), kModalLoopKey));
  if (loop != nullptr) g_main_loop_quit(loop);
}

}  // namespace velumbra
