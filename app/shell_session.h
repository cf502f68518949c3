// One running shell on a desktop toolkit: the start-up order, the main window's wiring, tray
// and hotkey dispatch, the splash's countdown and the shutdown order. Portable; the toolkit
// draws and reports, the platform gives the process and the system, the session decides.
//
//   DesktopToolkit  windows, dialogs, timers and the message loop (desktop_toolkit.h)
//   ShellPlatform   executable, options, data root, instance slot, server, autostart,
//                   shutdown, restart, clock (shell_platform.h)
//   TBase_APP_Form  the main window's logic, given the start URL and the shell's services
//                   (base_app_form.h, shell_services.h)
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/base_app_form.h"
#include "app/desktop_toolkit.h"
#include "app/development_channel.h"
#include "app/hotkey_manager.h"
#include "app/shell_platform.h"
#include "app/shell_services.h"
#include "app/splash_rules.h"
#include "app/startup_values.h"
#include "app/toolkit_messages.h"
#include "payload/content_archive.h"
#include "payload/option_set.h"
#include "server/web_server_module.h"
#include "update/online_update.h"

namespace velumbra {

class ShellSession final : private ShellWindows, private ShellProgram {
 public:
  ShellSession(DesktopToolkit& toolkit, ShellPlatform& platform)
      : toolkit_(toolkit), platform_(platform) {}
  ~ShellSession() override;
  ShellSession(const ShellSession&) = delete;
  ShellSession& operator=(const ShellSession&) = delete;

  // From the instance slot to the end of the message loop, and the restart after an
  // installed update. Returns the process exit code (0, also after a refusal or when a
  // previous instance was activated).
  int Run();

 private:
  int RunInstance(const std::string& executable_path);
  void RunMainWindow(const OptionSet& options, const StartupValues& values);
  void StartUp(const OptionSet& options, const StartupValues& values,
               TDataModule_WebServer& web_server, CopiedArchive& copied_archive,
               ArchiveCopy& archive_copy);
  void CloseMainWindow();
  HostActions SystemHostActions();
  void OnTray(TrayMenuCommand command);
  void OnActivateRequest();
  void RegisterHotKey(const OptionSet& options);
  bool OnSplashTick(std::chrono::steady_clock::time_point shown_at);
  void ListenToPacker();

  // ShellWindows
  void ShowAboutBox() override;
  std::uint8_t AskClearBrowsingData() override;
  void ShowSplash() override;
  void SetTrayIconVisible(bool visible) override;
  void SelectApplicationStyle() override;
  // ShellProgram
  void TerminateApplication() override;
  void CheckNewVersion() override;
  void RunOnUiThread(std::function<void()> task) override;

  DesktopToolkit& toolkit_;
  ShellPlatform& platform_;
  const OptionSet* options_ = nullptr;  // the loaded options, from the start on
  std::string application_style_;
  std::optional<ToolkitMessages> messages_;
  std::unique_ptr<MainWindowView> view_;
  std::unique_ptr<TBase_APP_Form> form_;
  std::unique_ptr<TrayIcon> tray_;
  LocalAtomTable hot_key_atoms_;  // where the toolkit has no system atom table
  std::unique_ptr<HotKeyRegistrar> hot_key_registrar_;
  std::unique_ptr<THotKeyManager> hot_keys_;
  std::unique_ptr<SplashWindow> splash_;
  std::unique_ptr<UiTimer> splash_timer_;
  std::optional<SplashCountdown> splash_countdown_;
  std::unique_ptr<OnlineUpdate> online_update_;
  bool restart_requested_ = false;
  std::unique_ptr<DevelopmentChannel> development_channel_;  // development runs only
};

}  // namespace velumbra
