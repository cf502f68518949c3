#include "toolkit/gtk/dialog_window_gtk.h"

namespace velumbra {
namespace {

constexpr const char* kModalLoopKey = "velumbra-modal-loop";

void AddProviderToTree(GtkWidget* widget, gpointer provider) {
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), GTK_STYLE_PROVIDER(provider),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  // gtk_container_forall also reaches internal children, such as the header bar's title.
  if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(GTK_CONTAINER(widget), AddProviderToTree, provider);
  }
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

void AddDialogCss(GtkWidget* window, const std::string& css) {
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  AddProviderToTree(window, provider);
  g_object_unref(provider);  // the style contexts hold it now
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
