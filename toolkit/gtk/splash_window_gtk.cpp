#include "toolkit/gtk/splash_window_gtk.h"

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>

#include "toolkit/gtk/dialog_window_gtk.h"
#include "toolkit/gtk/theme_gtk.h"

namespace velumbra {
namespace {

// Panel_Bottom's band with its texts, the marquee along its top edge.
std::string SplashCss(const SplashDescription& splash) {
  const std::string marquee_height = std::to_string(DesignToPixels(splash.marquee_height));
  return ".splash { " + CssFont(splash.font) +
         " }\n"
         ".splash-band { background-color: " +
         HexOf(splash.band_colour) +
         "; }\n"
         ".splash-band label { color: " +
         HexOf(splash.text_colour) +
         "; }\n"
         ".splash-detail-hot { font-weight: bold; }\n"
         ".splash-progress trough { min-height: " +
         marquee_height + "px; border: none; border-radius: 0; background-color: " +
         HexOf(splash.marquee_background) +
         "; padding: 0; }\n"
         ".splash-progress progress { min-height: " +
         marquee_height +
         "px; border: none; border-radius: 0; background-color: " + HexOf(splash.marquee_colour) +
         "; background-image: none; }\n";
}

constexpr guint kPulseIntervalMs = 60;
constexpr double kPulseStep = 0.05;

// What the window's callbacks draw from; it lives as long as the window.
struct SplashState {
  GtkWidget* progress = nullptr;
  GdkPixbuf* picture = nullptr;
  guint pulse_source = 0;

  ~SplashState() {
    if (pulse_source != 0) g_source_remove(pulse_source);
    if (picture != nullptr) g_object_unref(picture);
  }
};

// Recognises the format from the data itself. Empty data is an empty picture, not an error.
GdkPixbuf* DecodeSplashPicture(const Bytes& bytes) {
  if (bytes.empty()) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GError* error = nullptr;
  const auto* data = reinterpret_cast<const guchar*>(bytes.data());
  const bool loaded = gdk_pixbuf_loader_write(loader, data, bytes.size(), &error) &&
                      gdk_pixbuf_loader_close(loader, &error);
  GdkPixbuf* picture = loaded ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (picture != nullptr) g_object_ref(picture);
  if (!loaded) gdk_pixbuf_loader_close(loader, nullptr);
  g_object_unref(loader);
  if (picture == nullptr) {
    const std::string reason = error != nullptr ? error->message : "no picture in the data";
    g_clear_error(&error);
    throw std::runtime_error("Splash picture: " + reason);
  }
  return picture;
}

// Image_Splash: the picture stretched to the whole panel.
gboolean OnDrawPicture(GtkWidget* area, cairo_t* cr, gpointer data) {
  const GdkPixbuf* picture = static_cast<SplashState*>(data)->picture;
  if (picture == nullptr) return FALSE;
  const int width = gdk_pixbuf_get_width(picture);
  const int height = gdk_pixbuf_get_height(picture);
  if (width <= 0 || height <= 0) return FALSE;
  cairo_scale(cr, static_cast<double>(gtk_widget_get_allocated_width(area)) / width,
              static_cast<double>(gtk_widget_get_allocated_height(area)) / height);
  gdk_cairo_set_source_pixbuf(cr, picture, 0, 0);
  cairo_paint(cr);
  return FALSE;
}

// The picture, the band and its labels drag the splash, which has no buttons to grab.
gboolean OnDragPress(GtkWidget* widget, GdkEventButton* event, gpointer) {
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
  gtk_window_begin_move_drag(GTK_WINDOW(gtk_widget_get_toplevel(widget)), event->button,
                             static_cast<int>(event->x_root), static_cast<int>(event->y_root),
                             event->time);
  return TRUE;
}

GtkWidget* Draggable(GtkWidget* child) {
  GtkWidget* box = gtk_event_box_new();
  gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), FALSE);
  // A child with a window of its own (the picture) would keep the presses from the box.
  gtk_event_box_set_above_child(GTK_EVENT_BOX(box), gtk_widget_get_has_window(child));
  gtk_container_add(GTK_CONTAINER(box), child);
  g_signal_connect(box, "button-press-event", G_CALLBACK(OnDragPress), nullptr);
  return box;
}

// The detail label turns bold under the mouse and shows a hand cursor.
gboolean OnDetailCrossing(GtkWidget*, GdkEventCrossing* event, gpointer label) {
  GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(label));
  if (event->type == GDK_ENTER_NOTIFY) {
    gtk_style_context_add_class(style, "splash-detail-hot");
  } else {
    gtk_style_context_remove_class(style, "splash-detail-hot");
  }
  return FALSE;
}

void OnDetailRealized(GtkWidget* box, gpointer) {
  GdkCursor* hand = gdk_cursor_new_from_name(gtk_widget_get_display(box), "pointer");
  gdk_window_set_cursor(gtk_widget_get_window(box), hand);
  if (hand != nullptr) g_object_unref(hand);
}

GtkWidget* CreateDetailLabel(const std::string& text) {
  GtkWidget* label = gtk_label_new(text.c_str());
  GtkWidget* box = Draggable(label);
  gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), TRUE);  // its own window for the cursor
  gtk_widget_add_events(box, GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK);
  g_signal_connect(box, "enter-notify-event", G_CALLBACK(OnDetailCrossing), label);
  g_signal_connect(box, "leave-notify-event", G_CALLBACK(OnDetailCrossing), label);
  g_signal_connect(box, "realize", G_CALLBACK(OnDetailRealized), nullptr);
  return box;
}

// Panel_Bottom: the marquee along its top edge, the detail at the left, the version at the
// right.
GtkWidget* CreateBottomBand(SplashState& state, const SplashDescription& splash) {
  GtkWidget* band = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_style_context_add_class(gtk_widget_get_style_context(band), "splash-band");
  gtk_widget_set_size_request(band, -1, DesignToPixels(splash.band_height));

  state.progress = gtk_progress_bar_new();
  gtk_progress_bar_set_pulse_step(GTK_PROGRESS_BAR(state.progress), kPulseStep);
  gtk_style_context_add_class(gtk_widget_get_style_context(state.progress), "splash-progress");
  gtk_box_pack_start(GTK_BOX(band), state.progress, FALSE, FALSE, 0);

  // The row of texts comes after the marquee in the band.
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_margin_top(
      row, DesignToPixels(splash.text_top) - DesignToPixels(splash.marquee_height));
  GtkWidget* detail = CreateDetailLabel(splash.detail);
  gtk_widget_set_margin_start(detail, DesignToPixels(splash.text_margin));
  gtk_box_pack_start(GTK_BOX(row), detail, FALSE, FALSE, 0);
  GtkWidget* version = Draggable(gtk_label_new(splash.version.c_str()));
  gtk_widget_set_margin_end(version, DesignToPixels(splash.text_margin));
  gtk_box_pack_end(GTK_BOX(row), version, FALSE, FALSE, 0);
  GtkWidget* row_box = Draggable(row);  // the band's empty parts drag too
  gtk_box_pack_start(GTK_BOX(band), row_box, TRUE, TRUE, 0);
  return band;
}

gboolean OnPulse(gpointer data) {
  gtk_progress_bar_pulse(GTK_PROGRESS_BAR(static_cast<SplashState*>(data)->progress));
  return G_SOURCE_CONTINUE;
}

void DeleteState(gpointer data) { delete static_cast<SplashState*>(data); }

struct SplashOuterSize {
  GtkWidget* client;
  int width;
  int height;
};

// Once on screen the whole frame is known (the caption bar, and the border GTK draws itself
// on a desktop without compositing): the client area gives up what the frame took.
gboolean OnSplashMapped(GtkWidget* window, GdkEvent*, gpointer data) {
  const auto* wanted = static_cast<SplashOuterSize*>(data);
  GdkWindow* frame = gtk_widget_get_window(window);
  const int extra_width = gdk_window_get_width(frame) - wanted->width;
  const int extra_height = gdk_window_get_height(frame) - wanted->height;
  if (extra_width == 0 && extra_height == 0) return FALSE;
  int client_width = 0;
  int client_height = 0;
  gtk_widget_get_size_request(wanted->client, &client_width, &client_height);
  gtk_widget_set_size_request(wanted->client, std::max(1, client_width - extra_width),
                              std::max(1, client_height - extra_height));
  return FALSE;
}

// The outer size from the primary monitor, less the caption bar, which GTK draws itself.
void SizeSplash(GtkWidget* window, GtkWidget* header, GtkWidget* client,
                const SplashDescription& splash) {
  GdkDisplay* display = gtk_widget_get_display(window);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  GdkRectangle screen{0, 0, 0, 0};
  if (monitor != nullptr) gdk_monitor_get_geometry(monitor, &screen);
  const SplashWindowSize size = splash.WindowSize(screen.width, screen.height);
  int header_height = 0;
  gtk_widget_get_preferred_height(header, nullptr, &header_height);
  const int client_height = size.height > header_height ? size.height - header_height : 1;
  gtk_widget_set_size_request(client, size.width > 0 ? size.width : 1, client_height);
  auto* wanted = new SplashOuterSize{client, std::max(1, size.width), std::max(1, size.height)};
  g_signal_connect_data(
      window, "map-event", G_CALLBACK(OnSplashMapped), wanted,
      [](gpointer data, GClosure*) { delete static_cast<SplashOuterSize*>(data); },
      GConnectFlags(0));
}

// The window until it is closed here or destroyed with its parent.
class GtkSplashWindow final : public SplashWindow {
 public:
  explicit GtkSplashWindow(GtkWidget* window) : window_(window) {
    g_signal_connect(window_, "destroy", G_CALLBACK(OnDestroyed), this);
  }
  ~GtkSplashWindow() override { Close(); }
  GtkSplashWindow(const GtkSplashWindow&) = delete;
  GtkSplashWindow& operator=(const GtkSplashWindow&) = delete;

  void Close() override {
    if (window_ == nullptr) return;
    GtkWidget* window = window_;
    window_ = nullptr;
    g_signal_handlers_disconnect_by_data(window, this);
    gtk_widget_destroy(window);
  }

 private:
  static void OnDestroyed(GtkWidget*, gpointer self) {
    static_cast<GtkSplashWindow*>(self)->window_ = nullptr;
  }

  GtkWidget* window_;
};

}  // namespace

std::unique_ptr<SplashWindow> ShowSplashWindow(GtkWindow* main_window,
                                               const SplashDescription& splash) {
  auto state = std::make_unique<SplashState>();
  state->picture = DecodeSplashPicture(splash.picture);  // may throw: nothing shown

  // No buttons in the caption bar: only the timer closes the splash.
  GtkWidget* window = CreateFixedDialog(main_window, splash.caption, "velumbra-splash", false);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER_ALWAYS);
  gtk_window_set_modal(GTK_WINDOW(window), TRUE);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(window), TRUE);
  gtk_style_context_add_class(gtk_widget_get_style_context(window), "splash");

  GtkWidget* client = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  GtkWidget* picture_area = gtk_drawing_area_new();
  g_signal_connect(picture_area, "draw", G_CALLBACK(OnDrawPicture), state.get());
  gtk_box_pack_start(GTK_BOX(client), Draggable(picture_area), TRUE, TRUE, 0);
  gtk_box_pack_end(GTK_BOX(client), CreateBottomBand(*state, splash), FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(window), client);

  ApplyThemeToWindow(window, splash.theme);
  AddDialogCss(window, SplashCss(splash));
  SizeSplash(window, gtk_window_get_titlebar(GTK_WINDOW(window)), client, splash);

  SplashState* running = state.release();
  g_object_set_data_full(G_OBJECT(window), "velumbra-splash-state", running, DeleteState);
  gtk_widget_show_all(window);
  running->pulse_source = g_timeout_add(kPulseIntervalMs, OnPulse, running);
  return std::make_unique<GtkSplashWindow>(window);
}

}  // namespace velumbra
