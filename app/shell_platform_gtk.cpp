#include "app/shell_platform_gtk.h"

#include <gtk/gtk.h>

#include <exception>

#include "app/base_app_form.h"
#include "app/main_window_gtk.h"
#include "app/x11_window_gtk.h"
#include "platform/autostart_store.h"
#include "platform/process_env.h"
#include "platform/shutdown.h"

namespace velumbra {

namespace {

constexpr const char* kShellWindowAtom = "_VELUMBRA_SHELL";
constexpr const char* kActivateAtom = "_VELUMBRA_ACTIVATE";

void ShowMessageBox(GtkWindow* parent, GtkMessageType type, const std::string& text,
                    const std::string& caption) {
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

class GtkUserPrompt final : public UserPrompt {
 public:
  explicit GtkUserPrompt(GtkWindow* parent) : parent_(parent) {}
  bool AskYesNo(const std::string& text, const std::string& caption) override {
    GtkWidget* dialog = gtk_message_dialog_new(parent_, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                               GTK_BUTTONS_YES_NO, "%s", text.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
    const int answer = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return answer == GTK_RESPONSE_YES;
  }

 private:
  GtkWindow* parent_;
};

// Runs a handler the way the platform runs event handlers: an escaping error is shown in
// the default error box and the application goes on.
void Guarded(GtkWindow* parent, const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    ShowMessageBox(parent, GTK_MESSAGE_ERROR, error.what(), g_get_prgname());
  }
}

void QuitSoon() {
  g_idle_add(
      [](gpointer) -> gboolean {
        if (gtk_main_level() > 0) gtk_main_quit();
        return G_SOURCE_REMOVE;
      },
      nullptr);
}

class GtkShellPlatform final : public ShellPlatform, public InstanceWindows {
 public:
  void ShowWarning(const std::string& text, const std::string& caption) override {
    EnsureGtk();
    ShowMessageBox(nullptr, GTK_MESSAGE_WARNING, text, caption);
  }

  std::uint32_t InitializeApplication() override {
    EnsureGtk();
    // The hidden application window: its X id goes into the instance slot, and a later start
    // asks it (by a client message) to bring the main window back.
    application_window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_realize(application_window_);
    SetX11CardinalProperty(application_window_, kShellWindowAtom, 1);
    WatchX11ClientMessage(application_window_, kActivateAtom, OnActivateRequest, this);
    return X11WindowId(application_window_);
  }

  InstanceWindows& Windows() override { return *this; }

  void SelectStyle(const std::string& style_name) override { application_style_ = style_name; }

  void RunMainWindow(TDataModule_WebServer& web_server, const OptionSet& options) override {
    main_window_ = CreateGtkMainWindow();
    GtkWindow* window = main_window_->window();
    ApplyThemeToWindow(GTK_WIDGET(window), application_style_);
    GtkUserPrompt prompt(window);
    auto autostart = platform::SystemAutostartStore();

    ShellServices services;
    services.appdata_root = platform::AppDataRoot();
    services.executable_path = platform::ExecutablePath();
    services.prompt = &prompt;
    services.autostart = autostart.get();
    services.show_message = [window](const std::string& text) {
      ShowMessageBox(window, GTK_MESSAGE_INFO, text, "提示");
    };
    services.show_error = [window](const std::string& text, const std::string& caption) {
      ShowMessageBox(window, GTK_MESSAGE_ERROR, text, caption);
    };
    services.terminate_application = QuitSoon;
    services.host_actions.terminate_application = QuitSoon;
    services.host_actions.power_off = platform::PowerOffComputer;
    services.host_actions.log_off = platform::LogOffUser;
    services.host_actions.reboot = platform::RebootComputer;
    services.select_application_style = [this, window] {
      ApplyThemeToWindow(GTK_WIDGET(window), application_style_);
    };

    services.page_loaded = [this] { main_window_->MarkPageLoaded(); };

    auto form =
        std::make_unique<TBase_APP_Form>(*main_window_, web_server, options, std::move(services));
    WrapWindowEvents(*form);
    Guarded(window, [&] { form->FormCreate(); });
    main_window_->Show();
    gtk_main();
    // CloseProgram ends the loop with the window still up: its destruction runs now. The
    // main window goes first, then (in the caller) the web server module.
    if (!window_destroyed_) form->FormDestroy();
    form.reset();
    main_window_.reset();
  }

  bool IsLiveApplicationWindow(std::uint32_t window) override {
    return HasX11CardinalProperty(window, kShellWindowAtom);
  }

  void RestoreAndRaise(std::uint32_t window) override {
    SendX11ClientMessage(window, kActivateAtom);
  }

 private:
  void EnsureGtk() {
    if (gtk_started_) return;
    gtk_started_ = true;
    if (!gtk_init_check(nullptr, nullptr)) {
      throw std::runtime_error("Cannot open the display");
    }
  }

  void WrapWindowEvents(TBase_APP_Form& form) {
    // The form has bound its handlers; run them guarded and add what the toolkit needs.
    GtkWindow* window = main_window_->window();
    MainWindowEvents events;
    events.OnShow = [&form, window] { Guarded(window, [&] { form.FormShow(); }); };
    events.OnSystemCommand = [&form, window](int id) {
      Guarded(window, [&] { form.SysCommandHandler(id); });
    };
    events.OnTabDoubleClick = [&form](int index) { form.PageControlMouseDown(index, true); };
    events.OnCloseButtonClick = [&form] { form.FCloseBtnClick(); };
    events.OnDestroy = [this, &form] {
      window_destroyed_ = true;
      form.FormDestroy();
      QuitSoon();
    };
    main_window_->SetEvents(std::move(events));
  }

  // A later start of the same application asks for the main window. A minimised window is
  // restored; one hidden in the tray stays hidden.
  static void OnActivateRequest(void* self) {
    auto* platform = static_cast<GtkShellPlatform*>(self);
    if (platform->main_window_ == nullptr) return;
    GtkWindow* window = platform->main_window_->window();
    if (!gtk_widget_get_visible(GTK_WIDGET(window))) return;
    gtk_window_deiconify(window);
    gtk_window_present_with_time(window, X11ServerTime(GTK_WIDGET(window)));
  }

  bool gtk_started_ = false;
  GtkWidget* application_window_ = nullptr;
  std::string application_style_;
  std::unique_ptr<GtkMainWindow> main_window_;
  bool window_destroyed_ = false;
};

}  // namespace

std::unique_ptr<ShellPlatform> CreateGtkShellPlatform() {
  return std::make_unique<GtkShellPlatform>();
}

}  // namespace velumbra
