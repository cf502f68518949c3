#include "app/shell_session.h"

#include <exception>

#include "app/hotkey_code.h"
#include "app/instance_activation.h"
#include "app/page_loaded_flag.h"
#include "app/startup.h"
#include "browser/engine_folder.h"
#include "extras/log_file.h"
#include "payload/content_archive.h"
#include "platform/autostart_store.h"
#include "platform/executable_replacement.h"
#include "platform/instance_slot.h"
#include "platform/process_env.h"
#include "platform/shutdown.h"
#include "server/content_request_handler.h"
#include "server/run_segment.h"
#include "server/web_server_platform.h"
#include "velumbra/build_settings.h"

namespace velumbra {

namespace {

// The style every window takes until the options name one of their own.
constexpr const char* kApplicationStyle = "Sky";

// The server start's question and the exit questions, as the toolkit's message boxes.
class ToolkitPrompts final : public UserPrompt, public ExitPrompts {
 public:
  ToolkitPrompts(DesktopToolkit& toolkit, const OptionSet& options)
      : toolkit_(toolkit), options_(options) {}

  bool AskYesNo(const std::string& text, const std::string& caption) override {
    return toolkit_.AskYesNo(MessageKind::Information, text, caption, false);
  }
  // An exit question defaults to No, so a stray Enter keeps the program.
  bool AskYesNo(const ExitQuestion& question) override {
    return toolkit_.AskYesNo(MessageKind::Question, question.text, question.caption, true);
  }
  std::string AskExitPasswordText() override {
    return toolkit_.AskExitPasswordText(DescribeExitPasswordDialog());
  }
  void Beep(int frequency_hz, int duration_ms) override {
    toolkit_.Beep(frequency_hz, duration_ms);
  }

 private:
  DesktopToolkit& toolkit_;
  const OptionSet& options_;
};

}  // namespace

ShellSession::~ShellSession() = default;

int ShellSession::Run() {
  const std::string executable_path = platform::ExecutablePath();
  const int exit_code = RunInstance(executable_path);
  // The new version starts once this one has let go of its instance slot and its server.
  if (restart_requested_) platform::StartProcess(executable_path, platform::ProcessArguments());
  return exit_code;
}

int ShellSession::RunInstance(const std::string& executable_path) {
  platform::InstanceSlot slot(InstanceSlotName(executable_path));
  LoadOptionSet("User_Data");
  LogSwitch = false;
  const OptionSet& options = CurrentOptionSet();

  if (const auto refusal = ExecutableNameRefusal(options, FileNameOfPath(executable_path))) {
    toolkit_.ShowMessage(MessageKind::Warning, refusal->text, refusal->caption);
    return 0;
  }
  if (options.EX_Create_Update) platform::RemoveReplacedExecutable(executable_path);
  const std::uint32_t application_window =
      toolkit_.CreateApplicationWindow([this] { OnActivateRequest(); });
  if (options.EX_SingleInstance &&
      ActivatePreviousInstance(slot, application_window, toolkit_.OtherInstances())) {
    return 0;
  }
  application_style_ = kApplicationStyle;
  RunMainWindow(options, StartupValuesFor(platform::AppDataRoot(), executable_path,
                                          ShellServerPort(executable_path)));
  return 0;
}

void ShellSession::RunMainWindow(const OptionSet& options, const StartupValues& values) {
  // The form's creation copies the archive out and keeps it open here for the server.
  const auto copied_archive = std::make_shared<CopiedArchive>();
  TDataModule_WebServer web_server(
      MakeContentRequestHandlers(values.archive_path, RunSegment, settings::kContentPassword,
                                 ContentServingMode::kStreamed, copied_archive));
  view_ = toolkit_.CreateMainWindow(application_style_);
  if (!view_) {
    // A toolkit without windows yet still leaves the content where the next run finds it, and
    // the engine folder with its loader library as the form's creation would.
    std::string ignored_message;
    ExtractUIZip(options.EX_is_URL, values.executable_path, values.archive_path, ignored_message);
    PrepareEngineFolder(values.engine_folder);
    return;
  }
  // The tray icon is visible from the window's creation until its first show.
  tray_ = toolkit_.CreateTrayIcon(options.EX_Language_ID,
                                  [this](TrayMenuCommand command) { OnTray(command); });
  if (tray_) tray_->SetVisible(true);
  ToolkitPrompts prompts(toolkit_, options);
  const auto autostart = platform::SystemAutostartStore();
  if (options.EX_Create_Update) {
    online_update_ =
        std::make_unique<OnlineUpdate>(toolkit_, options, values.executable_path, [this] {
          restart_requested_ = true;
          toolkit_.QuitSoon();
        });
  }
  ShellServices services = ServicesFor(options);
  services.prompt = &prompts;
  services.exit_prompts = &prompts;
  services.autostart = autostart.get();
  services.copied_archive = copied_archive.get();

  form_ =
      std::make_unique<TBase_APP_Form>(*view_, web_server, options, values, std::move(services));
  Guarded([this] { form_->FormCreate(); });
  view_->Show();
  toolkit_.RunMessageLoop();
  CloseMainWindow();
  // The web server module goes last, when it leaves this scope.
}

// CloseProgram ends the loop with the window still up: its destruction runs now. The main
// window goes first, then the web server.
void ShellSession::CloseMainWindow() {
  online_update_.reset();  // a check or download still running stops here
  if (!form_->WindowDestroyed()) Guarded([this] { form_->FormDestroy(); });
  splash_timer_.reset();
  splash_.reset();
  hot_keys_.reset();
  hot_key_registrar_.reset();
  tray_.reset();
  form_.reset();
  view_.reset();
}

ShellServices ShellSession::ServicesFor(const OptionSet& options) {
  ShellServices services;
  services.run_guarded = [this](const std::function<void()>& handler) { Guarded(handler); };
  services.show_message = [this](const std::string& text) {
    toolkit_.ShowMessage(MessageKind::Information, text, "提示");
  };
  services.show_information = [this](const std::string& text, const std::string& caption) {
    toolkit_.ShowMessage(MessageKind::Information, text, caption);
  };
  services.show_error = [this](const std::string& text, const std::string& caption) {
    toolkit_.ShowMessage(MessageKind::Error, text, caption);
  };
  services.terminate_application = [this] { toolkit_.QuitSoon(); };
  services.host_actions = {[this] { toolkit_.QuitSoon(); }, platform::PowerOffComputer,
                           platform::LogOffUser, platform::RebootComputer};
  services.show_about_box = [this, &options] { toolkit_.ShowAboutBox(DescribeAboutBox(options)); };
  services.ask_clear_kind = [this] {
    return toolkit_.AskClearBrowsingData(DescribeClearDataDialog());
  };
  services.show_splash = [this, &options] { ShowSplash(options); };
  services.set_tray_icon_visible = [this](bool visible) {
    if (tray_) tray_->SetVisible(visible);
  };
  services.register_hotkey = [this, &options] { RegisterHotKey(options); };
  services.page_loaded = [this] { view_->MarkPageLoaded(); };
  services.select_application_style = [this] { view_->SetTheme(application_style_); };
  if (options.EX_Create_Update) {
    services.check_new_version = [this] {
      if (online_update_) online_update_->CheckNewVersion();
    };
  }
  return services;
}

void ShellSession::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    toolkit_.ShowMessage(MessageKind::Error, error.what(), toolkit_.ApplicationName());
  }
}

void ShellSession::OnTray(TrayMenuCommand command) {
  if (!form_) return;
  Guarded([this, command] {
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
      case TrayMenuCommand::IconClick:
        form_->TrayIconClick();
        break;
      case TrayMenuCommand::Separator:
        break;
    }
  });
}

// A later start of the same application asks for the main window. A minimised window is
// restored; one hidden in the tray stays hidden.
void ShellSession::OnActivateRequest() {
  if (view_ && view_->IsVisible()) view_->BringToFront();
}

void ShellSession::RegisterHotKey(const OptionSet& options) {
  const auto code = HotKeyToRegister(options);
  if (!code) return;
  hot_key_registrar_ = toolkit_.CreateHotKeyRegistrar(
      [this](std::uint16_t id, std::uint32_t modifiers, std::uint32_t virtual_key) {
        if (hot_keys_) hot_keys_->HandleHotKeyMessage(id, modifiers, virtual_key);
      });
  if (!hot_key_registrar_) return;
  HotKeyAtoms* system_atoms = toolkit_.SystemHotKeyAtoms();
  hot_keys_ = std::make_unique<THotKeyManager>(
      system_atoms != nullptr ? *system_atoms : hot_key_atoms_, *hot_key_registrar_);
  hot_keys_->SetOnHotKeyPressed([this](std::uint32_t hot_key, std::uint16_t) {
    if (form_) Guarded([this, hot_key] { form_->HotKeyToggle(hot_key); });
  });
  hot_keys_->AddHotKey(*code);
}

// The splash counts down from its showing on a one-second timer; the elapsed time is
// monotonic, so clock changes neither shorten nor stretch the 20-second limit.
void ShellSession::ShowSplash(const OptionSet& options) {
  splash_timer_.reset();
  splash_ = toolkit_.ShowSplash(DescribeSplash(options));
  splash_countdown_.emplace(options.EX_SplashDelay);
  const auto shown_at = std::chrono::steady_clock::now();
  splash_timer_ =
      toolkit_.StartTimer(kSplashTickInterval, [this, shown_at] { return OnSplashTick(shown_at); });
}

bool ShellSession::OnSplashTick(std::chrono::steady_clock::time_point shown_at) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - shown_at);
  if (!splash_countdown_->Tick(PageLoadedFlag(), elapsed)) return true;
  if (splash_) splash_->Close();
  return false;  // the timer stops
}

}  // namespace velumbra
