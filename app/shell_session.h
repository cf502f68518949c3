// One running shell on a desktop toolkit: the start-up order, the main window's wiring, tray
// and hotkey dispatch, the splash's countdown and the shutdown order. Portable; the toolkit
// draws and reports, the session decides.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "app/base_app_form.h"
#include "app/desktop_toolkit.h"
#include "app/hotkey_manager.h"
#include "app/splash_rules.h"
#include "app/startup_values.h"
#include "payload/option_set.h"
#include "server/web_server_module.h"
#include "update/online_update.h"

namespace velumbra {

class ShellSession {
 public:
  explicit ShellSession(DesktopToolkit& toolkit) : toolkit_(toolkit) {}
  ~ShellSession();
  ShellSession(const ShellSession&) = delete;
  ShellSession& operator=(const ShellSession&) = delete;

  // From the instance slot to the end of the message loop, and the restart after an
  // installed update. Returns the process exit code (0, also after a refusal or when a
  // previous instance was activated).
  int Run();

 private:
  int RunInstance(const std::string& executable_path);
  void RunMainWindow(const OptionSet& options, const StartupValues& values);
  void CloseMainWindow();
  ShellServices ServicesFor(const OptionSet& options);
  void Guarded(const std::function<void()>& handler);
  void OnTray(TrayMenuCommand command);
  void OnActivateRequest();
  void RegisterHotKey(const OptionSet& options);
  void ShowSplash(const OptionSet& options);
  bool OnSplashTick(std::chrono::steady_clock::time_point shown_at);

  DesktopToolkit& toolkit_;
  std::string application_style_;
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
};

}  // namespace velumbra
