#include "toolkit/gtk/desktop_toolkit_gtk.h"

#include <gtk/gtk.h>

#include <stdexcept>

#include "toolkit/gtk/about_box_gtk.h"
#include "toolkit/gtk/app_icon_gtk.h"
#include "toolkit/gtk/clear_data_dialog_gtk.h"
#include "toolkit/gtk/exit_password_dialog_gtk.h"
#include "toolkit/gtk/main_window_gtk.h"
#include "toolkit/gtk/splash_window_gtk.h"
#include "toolkit/gtk/theme_gtk.h"
#include "toolkit/gtk/tray_icon_gtk.h"
#include "toolkit/gtk/ui_thread_gtk.h"
#include "toolkit/gtk/web_context_gtk.h"
#include "toolkit/gtk/whats_new_dialog_gtk.h"
#include "toolkit/gtk/x11_hotkeys_gtk.h"
#include "toolkit/gtk/x11_window_gtk.h"

namespace velumbra {

namespace {

constexpr const char* kShellWindowAtom = "_VELUMBRA_SHELL";
constexpr const char* kActivateAtom = "_VELUMBRA_ACTIVATE";

GtkMessageType MessageTypeOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::Warning:
      return GTK_MESSAGE_WARNING;
    case MessageKind::Error:
      return GTK_MESSAGE_ERROR;
    case MessageKind::Question:
      return GTK_MESSAGE_QUESTION;
    case MessageKind::Plain:
      return GTK_MESSAGE_OTHER;
    case MessageKind::Information:
      break;
  }
  return GTK_MESSAGE_INFO;
}

const char* MessageIconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::Warning:
      return "dialog-warning";
    case MessageKind::Error:
      return "dialog-error";
    case MessageKind::Question:
      return "dialog-question";
    case MessageKind::Plain:
      return nullptr;
    case MessageKind::Information:
      break;
  }
  return "dialog-information";
}

// GTK 3 message boxes show no picture of their kind; a message box of the other desktop
// does, so the icon goes in front of the text. The plain box has none.
void AddMessageIcon(GtkWidget* dialog, MessageKind kind) {
  const char* icon_name = MessageIconOf(kind);
  if (icon_name == nullptr) return;
  GtkWidget* text_area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog));
  GtkWidget* row = gtk_widget_get_parent(text_area);
  if (row == nullptr || !GTK_IS_BOX(row)) return;
  GtkWidget* icon = gtk_image_new_from_icon_name(icon_name, GTK_ICON_SIZE_DIALOG);
  gtk_widget_set_valign(icon, GTK_ALIGN_START);
  gtk_box_pack_start(GTK_BOX(row), icon, FALSE, FALSE, 0);
  gtk_box_reorder_child(GTK_BOX(row), icon, 0);
  gtk_widget_show(icon);
}

// The caption is the box's title and, for screen readers, its accessible name (a message
// box is otherwise announced by its kind).
int RunMessageDialog(GtkWindow* parent, MessageKind kind, GtkButtonsType buttons,
                     const std::string& text, const std::string& caption, int default_response) {
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, MessageTypeOf(kind), buttons,
                                             "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
  AddMessageIcon(dialog, kind);
  atk_object_set_name(gtk_widget_get_accessible(dialog), caption.c_str());
  if (default_response != GTK_RESPONSE_NONE) {
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), default_response);
  }
  const int answer = gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return answer;
}

class GtkUiTimer final : public UiTimer {
 public:
  GtkUiTimer(std::chrono::milliseconds interval, std::function<bool()> on_tick)
      : on_tick_(std::move(on_tick)) {
    source_ = g_timeout_add(static_cast<guint>(interval.count()), OnTick, this);
  }
  ~GtkUiTimer() override {
    if (source_ != 0) g_source_remove(source_);
  }
  GtkUiTimer(const GtkUiTimer&) = delete;
  GtkUiTimer& operator=(const GtkUiTimer&) = delete;

 private:
  static gboolean OnTick(gpointer self) {
    auto* timer = static_cast<GtkUiTimer*>(self);
    if (timer->on_tick_()) return G_SOURCE_CONTINUE;
    timer->source_ = 0;
    return G_SOURCE_REMOVE;
  }

  std::function<bool()> on_tick_;
  guint source_ = 0;
};

class GtkDesktopToolkit final : public DesktopToolkit, public InstanceWindows {
 public:
  std::string ApplicationName() override {
    const char* name = g_get_prgname();
    return name != nullptr ? name : "velumbra";
  }

  void ShowMessage(MessageKind kind, const std::string& text, const std::string& caption) override {
    EnsureGtk();
    RunMessageDialog(MainGtkWindow(), kind, GTK_BUTTONS_OK, text, caption, GTK_RESPONSE_NONE);
  }

  bool AskYesNo(MessageKind icon, const std::string& text, const std::string& caption,
                bool default_no) override {
    EnsureGtk();
    return RunMessageDialog(MainGtkWindow(), icon, GTK_BUTTONS_YES_NO, text, caption,
                            default_no ? GTK_RESPONSE_NO : GTK_RESPONSE_NONE) == GTK_RESPONSE_YES;
  }

  // X11 rings the display's bell; its pitch and length cannot be chosen.
  void Beep(int, int) override { gdk_display_beep(gdk_display_get_default()); }

  std::uint32_t CreateApplicationWindow(std::function<void()> on_activate_request) override {
    EnsureGtk();
    on_activate_request_ = std::move(on_activate_request);
    application_window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_realize(application_window_);
    SetX11CardinalProperty(application_window_, kShellWindowAtom, 1);
    WatchX11ClientMessage(application_window_, kActivateAtom, OnActivateRequest, this);
    return X11WindowId(application_window_);
  }

  InstanceWindows& OtherInstances() override { return *this; }

  bool IsLiveApplicationWindow(std::uint32_t window) override {
    return HasX11CardinalProperty(window, kShellWindowAtom);
  }

  void RestoreAndRaise(std::uint32_t window) override {
    SendX11ClientMessage(window, kActivateAtom);
  }

  // WebKitGTK needs no loader library.
  // The context the main browser will use, and its network process (asked to resolve the
  // local server's name), start while the content and the server are made ready.
  void StartEngine(const std::string& profile_folder, bool private_mode) override {
    EnsureGtk();
    webkit_web_context_prefetch_dns(WebContextFor(profile_folder, private_mode), "localhost");
  }

  std::unique_ptr<MainWindowView> CreateMainWindow(
      const std::string& style_name, const std::string& /*engine_loader_path*/) override {
    EnsureGtk();
    auto window = CreateGtkMainWindow();
    main_window_ = window->window();
    ApplyThemeToWindow(GTK_WIDGET(main_window_), style_name);
    g_object_add_weak_pointer(G_OBJECT(main_window_), reinterpret_cast<gpointer*>(&main_window_));
    return window;
  }

  void RunMessageLoop() override { gtk_main(); }

  void QuitSoon() override {
    g_idle_add(
        [](gpointer) -> gboolean {
          if (gtk_main_level() > 0) gtk_main_quit();
          return G_SOURCE_REMOVE;
        },
        nullptr);
  }

  std::unique_ptr<UiTimer> StartTimer(std::chrono::milliseconds interval,
                                      std::function<bool()> on_tick) override {
    return std::make_unique<GtkUiTimer>(interval, std::move(on_tick));
  }

  std::unique_ptr<TrayIcon> CreateTrayIcon(
      std::int32_t language_id, std::function<void(TrayMenuCommand)> on_command) override {
    return std::make_unique<GtkTrayIcon>(ApplicationName(), language_id, std::move(on_command));
  }

  std::unique_ptr<HotKeyRegistrar> CreateHotKeyRegistrar(HotKeyPressed on_pressed) override {
    return std::make_unique<X11HotKeyRegistrar>(std::move(on_pressed));
  }

  std::string AskExitPasswordText(const ExitPasswordDescription& dialog) override {
    return velumbra::AskExitPasswordText(MainGtkWindow(), dialog);
  }

  void ShowAboutBox(const AboutBoxDescription& dialog) override {
    ShowAboutBoxDialog(MainGtkWindow(), dialog);
  }

  std::uint8_t AskClearBrowsingData(const ClearDataDescription& dialog) override {
    return velumbra::AskClearBrowsingData(MainGtkWindow(), dialog);
  }

  std::unique_ptr<SplashWindow> ShowSplash(const SplashDescription& splash) override {
    return ShowSplashWindow(MainGtkWindow(), splash);
  }

  void RunOnUiThread(std::function<void()> task) override { RunSoonOnGtkMainLoop(std::move(task)); }

  void ShowWhatsNew(const WhatsNewDescription& dialog) override {
    ShowWhatsNewDialog(MainGtkWindow(), dialog);
  }

  std::unique_ptr<UpdateProgressWindow> ShowUpdateProgress(
      const UpdateProgressDescription& window, std::function<void()> on_cancel) override {
    return ShowUpdateProgressWindow(MainGtkWindow(), window, std::move(on_cancel));
  }

 private:
  GtkWindow* MainGtkWindow() const { return main_window_; }

  void EnsureGtk() {
    if (gtk_started_) return;
    gtk_started_ = true;
    if (!gtk_init_check(nullptr, nullptr)) {
      throw std::runtime_error("Cannot open the display");
    }
    // Every window of the shell, the About box's picture among them, shows the app's icon.
    if (GdkPixbuf* icon = LoadApplicationIcon()) {
      gtk_window_set_default_icon(icon);
      g_object_unref(icon);
    }
  }

  static void OnActivateRequest(void* self) {
    auto* toolkit = static_cast<GtkDesktopToolkit*>(self);
    if (toolkit->on_activate_request_) toolkit->on_activate_request_();
  }

  bool gtk_started_ = false;
  GtkWidget* application_window_ = nullptr;
  GtkWindow* main_window_ = nullptr;  // cleared by GTK when the window is destroyed
  std::function<void()> on_activate_request_;
};

}  // namespace

std::unique_ptr<DesktopToolkit> CreateGtkDesktopToolkit() {
  return std::make_unique<GtkDesktopToolkit>();
}

}  // namespace velumbra
