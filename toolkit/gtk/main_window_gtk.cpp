#include "toolkit/gtk/main_window_gtk.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "toolkit/gtk/tab_strip_gtk.h"
#include "toolkit/gtk/theme_gtk.h"
#include "toolkit/gtk/web_view_gtk.h"
#include "toolkit/gtk/x11_window_gtk.h"

namespace velumbra {

namespace {

class GtkMainWindowImpl final : public GtkMainWindow {
 public:
  GtkMainWindowImpl() {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    header_ = gtk_header_bar_new();
    gtk_header_bar_set_show_close_button(GTK_HEADER_BAR(header_), TRUE);
    menu_ = gtk_menu_new();
    menu_button_ = gtk_menu_button_new();
    gtk_menu_button_set_popup(GTK_MENU_BUTTON(menu_button_), menu_);
    GtkWidget* menu_image = gtk_image_new_from_icon_name("open-menu-symbolic", GTK_ICON_SIZE_MENU);
    gtk_widget_show(menu_image);
    gtk_button_set_image(GTK_BUTTON(menu_button_), menu_image);
    gtk_header_bar_pack_start(GTK_HEADER_BAR(header_), menu_button_);
    // Shown with its first command: unlike a system menu this one has no items of its own,
    // so a separator alone would open an empty menu.
    gtk_widget_set_no_show_all(menu_button_, TRUE);
    gtk_window_set_titlebar(GTK_WINDOW(window_), header_);
    client_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_add(GTK_CONTAINER(window_), client_);
    gtk_window_set_default_size(GTK_WINDOW(window_), 636, 424);
    tab_strip_ = std::make_unique<GtkTabStrip>(window_, client_, events_);

    g_signal_connect(window_, "show", G_CALLBACK(OnShow), this);
    g_signal_connect(window_, "hide", G_CALLBACK(OnHidden), this);
    g_signal_connect(window_, "map-event", G_CALLBACK(OnMapped), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(OnWindowState), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(OnDestroyed), this);
  }

  ~GtkMainWindowImpl() override {
    tab_strip_.reset();
    if (window_ != nullptr) {
      g_signal_handlers_disconnect_by_data(window_, this);
      gtk_widget_destroy(window_);
    }
  }

  GtkWindow* window() const override { return GTK_WINDOW(window_); }

  void MarkPageLoaded() override {
    if (window_ != nullptr) SetX11CardinalProperty(window_, "_VELUMBRA_PAGE_LOADED", 1);
  }

  void SetEvents(MainWindowEvents events) override { events_ = std::move(events); }

  // Sizes are of the whole window, title bar and borders included, as on the other platform.
  // GTK sizes the content below its header bar, so the decoration is measured once the
  // window is on screen and the size corrected then.
  void SetSize(int width, int height) override {
    if (width <= 0 || height <= 0) return;
    wanted_outer_size_ = {width, height};
    gtk_window_set_default_size(GTK_WINDOW(window_), width, height);
    gtk_window_resize(GTK_WINDOW(window_), width, height);
    if (gtk_widget_get_mapped(window_)) CorrectOuterSize();
  }

  void SetBounds(const WindowRect& bounds) override {
    gtk_window_move(GTK_WINDOW(window_), bounds.left - frame_offset_.first,
                    bounds.top - frame_offset_.second);
    if (gtk_widget_get_mapped(window_)) {
      wanted_outer_origin_.reset();
    } else {
      wanted_outer_origin_ = {bounds.left, bounds.top};
    }
    SetSize(bounds.width, bounds.height);
  }

  WindowRect Bounds() const override {
    WindowRect bounds;
    gtk_window_get_position(GTK_WINDOW(window_), &bounds.left, &bounds.top);
    bounds.left += frame_offset_.first;
    bounds.top += frame_offset_.second;
    const GdkWindow* gdk_window = gtk_widget_get_window(window_);
    if (gdk_window != nullptr) {
      bounds.width = gdk_window_get_width(const_cast<GdkWindow*>(gdk_window));
      bounds.height = gdk_window_get_height(const_cast<GdkWindow*>(gdk_window));
    } else {
      gtk_window_get_size(GTK_WINDOW(window_), &bounds.width, &bounds.height);
    }
    return bounds;
  }

  WindowRect ScreenBounds() const override {
    GdkMonitor* monitor = NearestMonitor();
    if (monitor == nullptr) monitor = gdk_display_get_monitor(gtk_widget_get_display(window_), 0);
    GdkRectangle area{0, 0, 0, 0};
    if (monitor != nullptr) gdk_monitor_get_geometry(monitor, &area);
    return {area.x, area.y, area.width, area.height};
  }

  // A fixed border keeps GTK's window resizable, so the title bar keeps its maximise button
  // and the window can be maximised; the window manager is told the one size it may have.
  void SetResizable(bool resizable) override {
    fixed_size_ = !resizable;
    UpdateSizeHints();
  }
  void SetKeepOnTop(bool on_top) override {
    gtk_window_set_keep_above(GTK_WINDOW(window_), on_top);
  }

  void SetMaximized(bool maximized) override {
    if (maximized) {
      gtk_window_maximize(GTK_WINDOW(window_));
    } else {
      gtk_window_unmaximize(GTK_WINDOW(window_));
    }
  }

  // No border and the whole screen: X11's full-screen state, which also covers the panels,
  // as a borderless maximised window does on the other desktop.
  void SetFullscreen(bool fullscreen) override {
    fullscreen_ = fullscreen;
    gtk_window_set_decorated(GTK_WINDOW(window_), !fullscreen);
    if (fullscreen) {
      gtk_window_fullscreen(GTK_WINDOW(window_));
    } else {
      gtk_window_unfullscreen(GTK_WINDOW(window_));
    }
    UpdateSizeHints();
  }

  void SetCaption(const std::string& caption) override {
    gtk_window_set_title(GTK_WINDOW(window_), caption.c_str());
  }

  void SetTitleButtons(bool minimize, bool maximize) override {
    std::string layout = "menu:";
    if (minimize) layout += "minimize,";
    if (maximize) layout += "maximize,";
    layout += "close";
    gtk_header_bar_set_decoration_layout(GTK_HEADER_BAR(header_), layout.c_str());
  }

  // An empty name keeps the application-wide style the window was created with.
  void SetTheme(const std::string& theme_name) override {
    if (!theme_name.empty()) ApplyThemeToWindow(window_, theme_name);
  }

  // X11 has no way to keep a window out of other clients' captures.
  bool SetExcludedFromCapture(bool) override { return false; }

  void AppendSystemMenuSeparator() override { AppendMenuItem(gtk_separator_menu_item_new()); }

  void AppendSystemMenuItem(int command_id, const std::string& text) override {
    GtkWidget* item = gtk_menu_item_new_with_label(text.c_str());
    g_object_set_data(G_OBJECT(item), "velumbra-command", GINT_TO_POINTER(command_id));
    g_signal_connect(item, "activate", G_CALLBACK(OnMenuItem), this);
    AppendMenuItem(item);
    gtk_widget_show(menu_button_);
  }

  int CurrentScalePercent() const override {
    GdkMonitor* monitor = NearestMonitor();
    if (monitor == nullptr) return 100;
    return gdk_monitor_get_scale_factor(monitor) * 100;
  }

  std::unique_ptr<BrowserControl> CreateWindowBrowser() override {
    auto browser = CreateGtkBrowserControl();
    gtk_box_pack_start(GTK_BOX(client_), browser->container(), TRUE, TRUE, 0);
    gtk_widget_set_no_show_all(browser->container(), TRUE);
    return browser;
  }

  TabStripView& TabStrip() override { return *tab_strip_; }

  void Show() override { gtk_widget_show_all(window_); }

  void Hide() override { gtk_widget_hide(window_); }

  bool IsVisible() const override { return gtk_widget_get_visible(window_); }

  void SetTaskbarButton(bool present) override {
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window_), !present);
  }

  void BringToFront() override {
    gtk_window_deiconify(GTK_WINDOW(window_));
    gtk_window_present_with_time(GTK_WINDOW(window_), X11ServerTime(window_));
  }

  void Close() override { gtk_window_close(GTK_WINDOW(window_)); }

 private:
  // The monitor the window is on; before it has one, the primary monitor (may be null).
  GdkMonitor* NearestMonitor() const {
    GdkDisplay* display = gtk_widget_get_display(window_);
    GdkWindow* gdk_window = gtk_widget_get_window(window_);
    return gdk_window != nullptr ? gdk_display_get_monitor_at_window(display, gdk_window)
                                 : gdk_display_get_primary_monitor(display);
  }

  void CorrectOuterSize() {
    if (!wanted_outer_size_ || fullscreen_ || gtk_window_is_maximized(GTK_WINDOW(window_))) {
      return;
    }
    GdkWindow* gdk_window = gtk_widget_get_window(window_);
    int content_width = 0;
    int content_height = 0;
    gtk_window_get_size(GTK_WINDOW(window_), &content_width, &content_height);
    const int decoration_width = gdk_window_get_width(gdk_window) - content_width;
    const int decoration_height = gdk_window_get_height(gdk_window) - content_height;
    const auto [width, height] = *wanted_outer_size_;
    wanted_outer_size_.reset();
    fixed_outer_size_ = {width, height};
    UpdateSizeHints();
    gtk_window_resize(GTK_WINDOW(window_), std::max(1, width - decoration_width),
                      std::max(1, height - decoration_height));
  }

  // GTK places a window by its content and the X window's frame around it may begin a few
  // pixels before (the border GTK draws itself without a compositor). The difference is
  // known once the window is on screen; a wanted place is corrected by it then.
  void CorrectOuterPosition() {
    if (fullscreen_ || gtk_window_is_maximized(GTK_WINDOW(window_))) return;
    int gtk_left = 0;
    int gtk_top = 0;
    gtk_window_get_position(GTK_WINDOW(window_), &gtk_left, &gtk_top);
    int frame_left = 0;
    int frame_top = 0;
    gdk_window_get_origin(gtk_widget_get_window(window_), &frame_left, &frame_top);
    frame_offset_ = {frame_left - gtk_left, frame_top - gtk_top};
    if (!wanted_outer_origin_) return;
    const auto [left, top] = *wanted_outer_origin_;
    wanted_outer_origin_.reset();
    if (frame_left != left || frame_top != top) {
      gtk_window_move(GTK_WINDOW(window_), left - frame_offset_.first, top - frame_offset_.second);
    }
  }

  // The one size of a fixed border, once the decoration is known; none while maximised or
  // full screen, where the window manager gives the size.
  void UpdateSizeHints() {
    if (window_ == nullptr) return;
    const bool fixed = fixed_size_ && fixed_outer_size_ && !fullscreen_ &&
                       !gtk_window_is_maximized(GTK_WINDOW(window_));
    if (!fixed) {
      gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, nullptr, GdkWindowHints(0));
      return;
    }
    // The hints reach the window manager as they are: sizes of the whole X window.
    GdkGeometry geometry{};
    geometry.min_width = geometry.max_width = fixed_outer_size_->first;
    geometry.min_height = geometry.max_height = fixed_outer_size_->second;
    gtk_window_set_geometry_hints(GTK_WINDOW(window_), nullptr, &geometry,
                                  GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
  }

  static gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    if ((event->changed_mask & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN)) != 0) {
      static_cast<GtkMainWindowImpl*>(self)->UpdateSizeHints();
    }
    return FALSE;
  }

  static gboolean OnMapped(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<GtkMainWindowImpl*>(self)->CorrectOuterPosition();
    static_cast<GtkMainWindowImpl*>(self)->CorrectOuterSize();
    return FALSE;
  }

  void AppendMenuItem(GtkWidget* item) {
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
    gtk_widget_show(item);
  }

  static void OnShow(GtkWidget*, gpointer self) {
    auto* window = static_cast<GtkMainWindowImpl*>(self);
    if (window->events_.OnShow) window->events_.OnShow();
  }

  static void OnHidden(GtkWidget*, gpointer self) {
    auto* window = static_cast<GtkMainWindowImpl*>(self);
    if (window->events_.OnHide) window->events_.OnHide();
  }

  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
    auto* window = static_cast<GtkMainWindowImpl*>(self);
    const bool may_close = !window->events_.OnCloseQuery || window->events_.OnCloseQuery();
    return may_close ? FALSE : TRUE;
  }

  static void OnDestroyed(GtkWidget*, gpointer self) {
    auto* window = static_cast<GtkMainWindowImpl*>(self);
    window->tab_strip_->StopHandling();
    window->window_ = nullptr;
    if (window->events_.OnDestroy) window->events_.OnDestroy();
  }

  static void OnMenuItem(GtkMenuItem* item, gpointer self) {
    auto* window = static_cast<GtkMainWindowImpl*>(self);
    const int command = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "velumbra-command"));
    if (window->events_.OnSystemCommand) window->events_.OnSystemCommand(command);
  }

  GtkWidget* window_ = nullptr;
  GtkWidget* header_ = nullptr;
  std::optional<std::pair<int, int>> wanted_outer_size_;
  std::optional<std::pair<int, int>> fixed_outer_size_;
  std::optional<std::pair<int, int>> wanted_outer_origin_;
  std::pair<int, int> frame_offset_{0, 0};
  bool fixed_size_ = false;
  bool fullscreen_ = false;
  GtkWidget* menu_ = nullptr;
  GtkWidget* menu_button_ = nullptr;
  GtkWidget* client_ = nullptr;
  MainWindowEvents events_;
  std::unique_ptr<GtkTabStrip> tab_strip_;
};

}  // namespace

std::unique_ptr<GtkMainWindow> CreateGtkMainWindow() {
  return std::make_unique<GtkMainWindowImpl>();
}

}  // namespace velumbra
