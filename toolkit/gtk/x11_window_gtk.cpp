/*
 * Wraps the Xlib calls the shell makes on its own and other clients' windows: looking up a
 * widget's X window id, setting 32-bit and UTF-8 properties on it, testing another window for a
 * CARDINAL property, and sending and watching for client messages. It also reads the server time.
 * Every function does nothing, or returns 0 or false, when GDK is not on X11 or the widget has no
 * window yet. Calls that touch another client's window run inside a GDK error trap, so a window
 * that has vanished is not reported as an X error.
 */
#include "toolkit/gtk/x11_window_gtk.h"

#include "toolkit/gtk/x11_display_gtk.h"

#include <X11/Xatom.h>

namespace velumbra {

namespace {

// Pairs a client-message type with the callback and data to run when such a message arrives.
struct ClientMessageWatch {
  Atom type;
  void (*on_message)(void*);
  void* data;
};

GdkFilterReturn FilterClientMessage(GdkXEvent* native, GdkEvent*, gpointer data) {
  const auto* watch = static_cast<ClientMessageWatch*>(data);
  const auto* event = static_cast<XEvent*>(native);
  if (event->type != ClientMessage || event->xclient.message_type != watch->type) {
    return GDK_FILTER_CONTINUE;
  }
  watch->on_message(watch->data);
  // Removing the message keeps GDK from processing it further.
  return GDK_FILTER_REMOVE;
}

}  // namespace

std::uint32_t X11WindowId(GtkWidget* widget) {
  GdkWindow* window = gtk_widget_get_window(widget);
  return window != nullptr && GDK_IS_X11_WINDOW(window)
             ? static_cast<std::uint32_t>(GDK_WINDOW_XID(window))
             : 0;
}

void SetX11CardinalProperty(GtkWidget* widget, const char* property, long value) {
  Display* display = DefaultXDisplay();
  const std::uint32_t window = X11WindowId(widget);
  if (display == nullptr || window == 0) return;
  // For format 32, Xlib reads the data as an array of long, which is why `value` is a long.
  XChangeProperty(display, window, XInternAtom(display, property, False), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&value), 1);
  // Flushes so the property reaches the server without waiting for the next round of events.
  XFlush(display);
}

void SetX11TextProperty(GtkWidget* widget, const char* property, const std::string& value) {
  Display* display = DefaultXDisplay();
  const std::uint32_t window = X11WindowId(widget);
  if (display == nullptr || window == 0) return;
  XChangeProperty(display, window, XInternAtom(display, property, False),
                  XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(value.data()),
                  static_cast<int>(value.size()));
  XFlush(display);
}

bool HasX11CardinalProperty(std::uint32_t window, const char* property) {
  Display* display = DefaultXDisplay();
  if (display == nullptr || window == 0) return false;
  GdkDisplay* gdk_display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(gdk_display);
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  // Reads one 32-bit item; a property of another type comes back with that type, so the check
  // below fails.
  const int status =
      XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 1, False,
                         XA_CARDINAL, &type, &format, &count, &remaining, &data);
  // A window id that no longer exists raises BadWindow, which the trap swallows.
  const bool failed = gdk_x11_display_error_trap_pop(gdk_display) != 0;
  if (data != nullptr) XFree(data);
  return !failed && status == Success && type == XA_CARDINAL && count == 1;
}

void SendX11ClientMessage(std::uint32_t window, const char* message) {
  Display* display = DefaultXDisplay();
  if (display == nullptr || window == 0) return;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, message, False);
  event.xclient.format = 32;
  GdkDisplay* gdk_display = gdk_display_get_default();
  gdk_x11_display_error_trap_push(gdk_display);
  XSendEvent(display, window, False, NoEventMask, &event);
  // Syncing makes any error from the send arrive while the trap is still pushed.
  XSync(display, False);
  gdk_x11_display_error_trap_pop_ignored(gdk_display);
}

void WatchX11ClientMessage(GtkWidget* widget, const char* message, void (*on_message)(void*),
                           void* data) {
  Display* display = DefaultXDisplay();
  GdkWindow* window = gtk_widget_get_window(widget);
  if (display == nullptr || window == nullptr) return;
  // Lives as long as the process: the watched window is the application window.
  auto* watch = new ClientMessageWatch{XInternAtom(display, message, False), on_message, data};
  // Filters only the widget's own GdkWindow, so the widget must be realised before this is called.
  gdk_window_add_filter(window, FilterClientMessage, watch);
}

std::uint32_t X11ServerTime(GtkWidget* widget) {
  GdkWindow* window = gtk_widget_get_window(widget);
  return window != nullptr && GDK_IS_X11_WINDOW(window) ? gdk_x11_get_server_time(window) : 0;
}

}  // namespace velumbra
