#include "app/shell_platform_gtk.h"

#include <gtk/gtk.h>

#include <exception>

#include "app/base_app_form.h"
#include "app/exit_password_dialog_gtk.h"
#include "app/hotkey_code.h"
#include "app/main_window_gtk.h"
#include "app/tray_icon_gtk.h"
#include "app/x11_hotkeys_gtk.h"
#include "app/x11_window_gtk.h"
#include "browser/clear_data_dialog_gtk.h"
#include "extras/about_box_gtk.h"
#include "extras/page_loaded_flag.h"
#include "extras/splash_gtk.h"
#include "extras/splash_rules.h"
#include "platform/autostart_store.h"
#include "platform/process_env.h"
#include "platform/shutdown.h"

namespace velumbra {

namespace {

constexpr const char* kShellWindowAtom = "_VELUMBRA_SHELL";
constexpr const char* kActivateAtom = "_VELUMBRA_ACTIVATE";

// The caption is the box's title and, for screen readers, its accessible name (a message
// box is otherwise announced by its kind).
void SetDialogCaption(GtkWidget* dialog, const std::string& caption) {
  gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
  atk_object_set_name(gtk_widget_get_accessible(dialog), caption.c_str());
}

void ShowMessageBox(GtkWindow* parent, GtkMessageType type, const std::string& text,
                    const std::string& caption) {
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s", text.c_str());
  SetDialogCaption(dialog, caption);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

class GtkUserPrompt final : public UserPrompt {
 public:
  explicit GtkUserPrompt(GtkWindow* parent) : parent_(parent) {}
  bool AskYesNo(const std::string& text, const std::string& caption) override {
    GtkWidget* dialog = gtk_message_dialog_new(parent_, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO,
                                               GTK_BUTTONS_YES_NO, "%s", text.c_str());
    SetDialogCaption(dialog, caption);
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

// The exit question, the exit password dialog and the beep, as GTK shows them.
class GtkExitPrompts final : public ExitPrompts {
 public:
  GtkExitPrompts(GtkWindow* parent, const OptionSet& options)
      : parent_(parent), options_(options) {}

  bool AskYesNo(const ExitQuestion& question) override {
    GtkWidget* dialog = gtk_message_dialog_new(parent_, GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                               GTK_BUTTONS_YES_NO, "%s", question.text.c_str());
    SetDialogCaption(dialog, question.caption);
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_NO);
    const int answer = gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    return answer == GTK_RESPONSE_YES;
  }

  std::string AskExitPasswordText() override {
    return velumbra::AskExitPasswordText(parent_, options_);
  }

  // X11 rings the display's bell; its pitch and length cannot be chosen.
  void Beep(int, int) override { gdk_display_beep(gdk_display_get_default()); }

 private:
  GtkWindow* parent_;
  const OptionSet& options_;
};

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
    GtkExitPrompts exit_prompts(window, options);
    const auto autostart = platform::SystemAutostartStore();
    // The tray icon is visible from the window's creation until its first show.
    tray_ = std::make_unique<GtkTrayIcon>(g_get_prgname(), options.EX_Language_ID,
                                          [this](TrayMenuCommand command) { OnTray(command); });
    tray_->SetVisible(true);

    ShellServices services = WindowServices(window, options);
    services.prompt = &prompt;
    services.exit_prompts = &exit_prompts;
    services.autostart = autostart.get();
    auto form =
        std::make_unique<TBase_APP_Form>(*main_window_, web_server, options, std::move(services));
    form_ = form.get();
    WrapWindowEvents(*form);
    Guarded(window, [&] { form->FormCreate(); });
    main_window_->Show();
    gtk_main();

    // CloseProgram ends the loop with the window still up: its destruction runs now. The
    // main window goes first, then (in the caller) the web server module.
    if (!window_destroyed_) form->FormDestroy();
    form_ = nullptr;
    hot_keys_.reset();
    hot_key_registrar_.reset();
    tray_.reset();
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
  // The services the main window's logic calls, apart from those tied to this call's stack.
  ShellServices WindowServices(GtkWindow* window, const OptionSet& options) {
    ShellServices services;
    services.appdata_root = platform::AppDataRoot();
    services.executable_path = platform::ExecutablePath();
    services.show_message = [window](const std::string& text) {
      ShowMessageBox(window, GTK_MESSAGE_INFO, text, "提示");
    };
    services.show_information = [window](const std::string& text, const std::string& caption) {
      ShowMessageBox(window, GTK_MESSAGE_INFO, text, caption);
    };
    services.show_error = [window](const std::string& text, const std::string& caption) {
      ShowMessageBox(window, GTK_MESSAGE_ERROR, text, caption);
    };
    services.terminate_application = QuitSoon;
    services.host_actions = {QuitSoon, platform::PowerOffComputer, platform::LogOffUser,
                             platform::RebootComputer};
    services.show_about_box = [window, &options] { ShowAboutBoxDialog(window, options); };
    services.ask_clear_kind = [window, &options] { return AskClearBrowsingData(window, options); };
    services.show_splash = [window, &options] { ShowSplashScreen(window, options); };
    services.set_tray_icon_visible = [this](bool visible) { tray_->SetVisible(visible); };
    services.register_hotkey = [this, &options] { RegisterHotKey(options); };
    services.page_loaded = [this] { main_window_->MarkPageLoaded(); };
    services.select_application_style = [this, window] {
      ApplyThemeToWindow(GTK_WIDGET(window), application_style_);
    };
    return services;
  }

  void RegisterHotKey(const OptionSet& options) {
    const auto code = HotKeyToRegister(options);
    if (!code) return;
    hot_key_registrar_ = std::make_unique<X11HotKeyRegistrar>(
        [this](std::uint16_t id, std::uint32_t modifiers, std::uint32_t virtual_key) {
          if (hot_keys_) hot_keys_->HandleHotKeyMessage(id, modifiers, virtual_key);
        });
    hot_keys_ = std::make_unique<THotKeyManager>(hot_key_atoms_, *hot_key_registrar_);
    hot_keys_->SetOnHotKeyPressed([this](std::uint32_t hot_key, std::uint16_t) {
      if (form_ != nullptr) form_->HotKeyToggle(hot_key);
    });
    hot_keys_->AddHotKey(*code);
  }

  void OnTray(TrayMenuCommand command) {
    if (form_ == nullptr) return;
    switch (command) {
      case TrayMenuCommand::Show:
        form_->N_ShowClick();
        break;
      case TrayMenuCommand::About:
        form_->N_AboutClick();
        break;
      case TrayMenuCommand::Exit:
        form_->N_ExitClick();
        break;
      case TrayMenuCommand::Separator:
        break;
    }
  }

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
    events.OnHide = [&form] { form.FormHide(); };
    events.OnCloseQuery = [&form, window] {
      bool may_close = false;
      Guarded(window, [&] { may_close = form.FormCloseQuery(ExitPath::CloseBox); });
      return may_close;
    };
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
  TBase_APP_Form* form_ = nullptr;
  bool window_destroyed_ = false;
  LocalAtomTable hot_key_atoms_;
  std::unique_ptr<X11HotKeyRegistrar> hot_key_registrar_;
  std::unique_ptr<THotKeyManager> hot_keys_;
  std::unique_ptr<GtkTrayIcon> tray_;
};

}  // namespace

std::unique_ptr<ShellPlatform> CreateGtkShellPlatform() {
  return std::make_unique<GtkShellPlatform>();
}

}  // namespace velumbra
