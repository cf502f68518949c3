#include "app/shell_session.h"

#include <atomic>
#include <iostream>

#include "app/about_box_description.h"
#include "app/clear_data_description.h"
#include "app/hotkey_code.h"
#include "app/instance_activation.h"
#include "app/page_loaded_flag.h"
#include "app/splash_description.h"
#include "app/startup.h"
#include "app/startup_steps.h"
#include "app/toolkit_update_ui.h"
#include "browser/engine_folder.h"
#include "browser/page_error_line.h"
#include "extras/log_file.h"
#include "server/content_request_handler.h"
#include "server/folder_request_handler.h"
#include "server/run_segment.h"
#include "velumbra/build_settings.h"

namespace velumbra {

namespace {

// The style every window takes until the options name one of their own.
constexpr const char* kApplicationStyle = "Sky";

// In content mode the executable's payload becomes the archive the server reads, kept open in
// `copied` (a large one is written on `background` while its payload is served from the
// executable). A development run serves its folder as it is: nothing to copy.
void CopyContent(const OptionSet& options, const StartupValues& values, CopiedArchive& copied,
                 ArchiveCopy* background) {
  std::string ignored_message;  // a failed copy shows as pages that do not load
  if (!values.development)
    ExtractUIZip(options.EX_is_URL, values.executable_path, values.archive_path, ignored_message,
                 &copied, background);
}

// The content, then the main browser's folder with the engine's loader library.
void CopyContentAndPrepareEngine(const OptionSet& options, const StartupValues& values,
                                 CopiedArchive& copied, ArchiveCopy* background) {
  CopyContent(options, values, copied, background);
  PrepareEngineFolder(values.engine_folder);
}

// The vendor looks at the terminal: every name a page asked for and the folder lacks.
FolderRequestHandler::NotFoundSink PrintNotFound(const std::shared_ptr<std::atomic<int>>& port) {
  return [port](const std::string& path) {
    PrintReportLine(PageReportLine("404 http://localhost:" + std::to_string(port->load()) + path));
  };
}

}  // namespace

ShellSession::~ShellSession() = default;

int ShellSession::Run() {
  const std::string executable_path = platform_.ExecutablePath();
  const int exit_code = RunInstance(executable_path);
  // The new version starts once this one has let go of its instance slot and its server.
  if (restart_requested_) platform_.StartAgain(executable_path);
  return exit_code;
}

int ShellSession::RunInstance(const std::string& executable_path) {
  const auto slot = platform_.OpenInstanceSlot(InstanceSlotName(executable_path));
  const OptionSet& options = platform_.LoadOptions();
  LogSwitch = false;
  options_ = &options;

  if (const auto refusal = ExecutableNameRefusal(options, FileNameOfPath(executable_path))) {
    toolkit_.ShowMessage(MessageKind::Warning, refusal->text, refusal->caption);
    return 0;
  }
  if (options.EX_Create_Update) platform_.RemoveReplacedExecutable(executable_path);
  const std::uint32_t application_window =
      toolkit_.CreateApplicationWindow([this] { OnActivateRequest(); });
  if (options.EX_SingleInstance &&
      ActivatePreviousInstance(*slot, application_window, toolkit_.OtherInstances())) {
    return 0;
  }
  application_style_ = kApplicationStyle;
  StartupValues values = StartupValuesFor(platform_.AppDataRoot(), executable_path,
                                          platform_.ServerPort(executable_path));
  values.development = platform_.Development().has_value();
  RunMainWindow(options, values);
  return 0;
}

void ShellSession::RunMainWindow(const OptionSet& options, const StartupValues& values) {
  // A copy still running when the window closes stops here, after the server.
  ArchiveCopy archive_copy;
  // The archive that start-up copies out stays open here for the server.
  const auto copied_archive = std::make_shared<CopiedArchive>();
  const std::optional<DevelopmentRun> development = platform_.Development();
  const auto served_port = std::make_shared<std::atomic<int>>(0);
  TDataModule_WebServer web_server(
      development
          ? MakeFolderRequestHandlers(development->content_folder, RunSegment,
                                      PrintNotFound(served_port))
          : MakeContentRequestHandlers(values.archive_path, RunSegment, settings::kContentPassword,
                                       ContentServingMode::kStreamed, copied_archive),
      platform_.WebServer());
  view_ = toolkit_.CreateMainWindow(application_style_, values.engine_loader_path);
  if (!view_) {
    // A toolkit without windows yet still leaves the content and the engine folder where the
    // next run finds them.
    CopyContentAndPrepareEngine(options, values, *copied_archive, nullptr);
    return;
  }
  messages_.emplace(toolkit_);
  // The tray icon is visible from the window's creation until its first show.
  tray_ = toolkit_.CreateTrayIcon(options.EX_Language_ID,
                                  [this](TrayMenuCommand command) { OnTray(command); });
  if (tray_) tray_->SetVisible(true);
  if (options.EX_Create_Update) {
    auto restart = [this] {
      restart_requested_ = true;
      toolkit_.QuitSoon();
    };
    online_update_ = std::make_unique<OnlineUpdate>(MakeToolkitUpdateUi(toolkit_, options, restart),
                                                    options, values.executable_path);
  }
  form_ = std::make_unique<TBase_APP_Form>(
      *view_, options, values,
      ShellServices{*messages_, *this, *this, *messages_, SystemHostActions()});
  messages_->RunGuarded(
      [&] { StartUp(options, values, web_server, *copied_archive, archive_copy); });
  if (web_server.IsListening()) served_port->store(web_server.ServedPort());
  if (development) ListenToPacker();
  view_->Show();
  toolkit_.RunMessageLoop();
  development_channel_.reset();
  CloseMainWindow();
  // The web server module goes last, when it leaves this scope.
}

// The steps of the main window's creation, in their order. An error ends them at the failing
// step; its box is shown and the window goes on with what was done.
void ShellSession::StartUp(const OptionSet& options, const StartupValues& values,
                           TDataModule_WebServer& web_server, CopiedArchive& copied_archive,
                           ArchiveCopy& archive_copy) {
  // The single browser's engine starts beside the copy and the server, from the engine folder
  // (where the Windows loader is written); tab pages start theirs after the first showing, on
  // another profile.
  PrepareEngineFolder(values.engine_folder);
  if (!options.EX_is_URL && !options.EX_TabStyle)
    toolkit_.StartEngine(values.engine_folder, options.EX_InprivateMode);
  CopyContent(options, values, copied_archive, &archive_copy);
  const bool listening =
      StartServer(web_server, options, values, *messages_, [this] { toolkit_.QuitSoon(); });
  form_->FormCreate(StartUrl(options, web_server), listening);
  if (options.EX_Hotkey != 0) RegisterHotKey(options);
  AlignAutostartEntry(platform_.Autostart(), options, values.executable_path, *messages_);
}

// CloseProgram ends the loop with the window still up: its destruction runs now. The main
// window goes first, then the web server.
void ShellSession::CloseMainWindow() {
  online_update_.reset();  // a check or download still running stops here
  if (!form_->WindowDestroyed()) messages_->RunGuarded([this] { form_->FormDestroy(); });
  splash_timer_.reset();
  splash_.reset();
  hot_keys_.reset();
  hot_key_registrar_.reset();
  tray_.reset();
  form_.reset();
  view_.reset();
}

HostActions ShellSession::SystemHostActions() {
  return {[this] { toolkit_.QuitSoon(); }, [this] { return platform_.PowerOff(); },
          [this] { return platform_.LogOff(); }, [this] { return platform_.Reboot(); }};
}

void ShellSession::OnTray(TrayMenuCommand command) {
  if (!form_) return;
  messages_->RunGuarded([this, command] {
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
    if (form_) messages_->RunGuarded([this, hot_key] { form_->HotKeyToggle(hot_key); });
  });
  hot_keys_->AddHotKey(*code);
}

void ShellSession::ShowAboutBox() { toolkit_.ShowAboutBox(DescribeAboutBox(*options_)); }

std::uint8_t ShellSession::AskClearBrowsingData() {
  return toolkit_.AskClearBrowsingData(DescribeClearDataDialog());
}

// The splash counts down from its showing on a one-second timer; the elapsed time is
// monotonic, so clock changes neither shorten nor stretch the 20-second limit.
void ShellSession::ShowSplash() {
  splash_timer_.reset();
  splash_ = toolkit_.ShowSplash(DescribeSplash(*options_));
  splash_countdown_.emplace(options_->EX_SplashDelay);
  const auto shown_at = platform_.Now();
  splash_timer_ =
      toolkit_.StartTimer(kSplashTickInterval, [this, shown_at] { return OnSplashTick(shown_at); });
}

bool ShellSession::OnSplashTick(std::chrono::steady_clock::time_point shown_at) {
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(platform_.Now() - shown_at);
  if (!splash_countdown_->Tick(PageLoadedFlag(), elapsed)) return true;
  if (splash_) splash_->Close();
  return false;  // the timer stops
}

void ShellSession::SetTrayIconVisible(bool visible) {
  if (tray_) tray_->SetVisible(visible);
}

void ShellSession::SelectApplicationStyle() { view_->SetTheme(application_style_); }

void ShellSession::TerminateApplication() { toolkit_.QuitSoon(); }

void ShellSession::CheckNewVersion() {
  if (online_update_) online_update_->CheckNewVersion();
}

// The packer's commands arrive on the channel's thread and are carried out on the UI thread.
void ShellSession::ListenToPacker() {
  development_channel_ =
      std::make_unique<DevelopmentChannel>(std::cin, [this](DevelopmentCommand command) {
        if (command == DevelopmentCommand::kReload)
          toolkit_.RunOnUiThread([this] {
            if (form_) messages_->RunGuarded([this] { form_->ReloadPages(); });
          });
        if (command == DevelopmentCommand::kQuit)
          toolkit_.RunOnUiThread([this] { toolkit_.QuitSoon(); });
      });
}

void ShellSession::RunOnUiThread(std::function<void()> task) {
  toolkit_.RunOnUiThread(std::move(task));
}

}  // namespace velumbra
