// The yardstick for the shell's start-up: a bare GTK window with one WebKitGTK view that
// loads the URL given on its command line. Like the shell, it marks its window with the X
// property _VELUMBRA_PAGE_LOADED when the page's DOMContentLoaded fires.
#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

void OnContentLoaded(WebKitUserContentManager*, JSCValue*, gpointer window) {
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  Display* display = GDK_WINDOW_XDISPLAY(gdk_window);
  const long loaded = 1;
  XChangeProperty(display, GDK_WINDOW_XID(gdk_window),
                  XInternAtom(display, "_VELUMBRA_PAGE_LOADED", False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&loaded), 1);
  XFlush(display);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    g_printerr("usage: bare_webkit_window URL\n");
    return 2;
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1024, 720);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, "loaded");
  g_signal_connect(content, "script-message-received::loaded", G_CALLBACK(OnContentLoaded), window);
  WebKitUserScript* script = webkit_user_script_new(
      "document.addEventListener('DOMContentLoaded', () => "
      "window.webkit.messageHandlers.loaded.postMessage(1));",
      WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
      nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  GtkWidget* view = webkit_web_view_new_with_user_content_manager(content);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
