// The desktop toolkit as the shell session sees it: GTK on Linux (desktop_toolkit_gtk.cpp),
// Win32 on Windows (desktop_toolkit_win32.cpp). An implementation makes toolkit calls only;
// every decision about what to show and when is the session's (shell_session.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/about_box_description.h"
#include "app/clear_data_description.h"
#include "app/exit_password_description.h"
#include "app/hotkey_manager.h"
#include "app/instance_activation.h"
#include "app/main_window_view.h"
#include "app/splash_description.h"
#include "app/tray_rules.h"
#include "app/update_progress_description.h"
#include "app/whats_new_description.h"
#include "update/update_ui.h"

namespace velumbra {

// `Plain` is the platform's plain message box: no icon of any kind.
enum class MessageKind { Information, Warning, Error, Question, Plain };

// The notification-area icon with the tray menu.
class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual void SetVisible(bool visible) = 0;
};

// The splash window while it is up. It has no way out of its own: the session closes it.
class SplashWindow {
 public:
  virtual ~SplashWindow() = default;  // closes it when still open
  virtual void Close() = 0;
};

// A repeating timer on the UI thread. Its tick returns false to stop it; destroying it stops
// it too.
class UiTimer {
 public:
  virtual ~UiTimer() = default;
};

class DesktopToolkit {
 public:
  virtual ~DesktopToolkit() = default;

  // The program's name, as the error box's caption and the tray icon's id.
  virtual std::string ApplicationName() = 0;

  // Modal message boxes, over the main window once it exists. The question box has the
  // buttons Yes and No; `default_no` makes No the default. True for Yes.
  virtual void ShowMessage(MessageKind kind, const std::string& text,
                           const std::string& caption) = 0;
  virtual bool AskYesNo(MessageKind icon, const std::string& text, const std::string& caption,
                        bool default_no) = 0;
  virtual void Beep(int frequency_hz, int duration_ms) = 0;

  // The hidden application window that owns the taskbar button. A later start of the same
  // application reaches it through the instance slot and `on_activate_request` runs. Returns
  // the handle other instances see.
  virtual std::uint32_t CreateApplicationWindow(std::function<void()> on_activate_request) = 0;
  // The application windows of other processes.
  virtual InstanceWindows& OtherInstances() = 0;

  // The main window in the application-wide style; the toolkit's message boxes and dialogs
  // are owned by it from now on. Its browsers load the engine through the loader library at
  // `engine_loader_path` where the engine needs one. Null while the toolkit has no main window
  // to offer.
  virtual std::unique_ptr<MainWindowView> CreateMainWindow(
      const std::string& style_name, const std::string& engine_loader_path) = 0;
  // Starts what the web engine needs for browsers whose profile lives in `profile_folder`
  // (private mode: none kept), before they exist, so that the first page's requests meet a
  // running engine. Nothing where the engine starts only with its first browser.
  virtual void StartEngine(const std::string& /*profile_folder*/, bool /*private_mode*/) {}
  // Runs the message loop until QuitSoon takes effect.
  virtual void RunMessageLoop() = 0;
  // Ends the message loop once control is back in it.
  virtual void QuitSoon() = 0;
  virtual std::unique_ptr<UiTimer> StartTimer(std::chrono::milliseconds interval,
                                              std::function<bool()> on_tick) = 0;
  // Runs `task` later on the UI thread, from the message loop, in the order of the calls.
  // Callable from any thread; the way back for work done elsewhere (the online update's).
  virtual void RunOnUiThread(std::function<void()> task) = 0;

  virtual std::unique_ptr<TrayIcon> CreateTrayIcon(
      std::int32_t language_id, std::function<void(TrayMenuCommand)> on_command) = 0;
  // `on_pressed` receives a pressed hotkey's registration id, modifiers and virtual key.
  using HotKeyPressed =
      std::function<void(std::uint16_t id, std::uint32_t modifiers, std::uint32_t virtual_key)>;
  virtual std::unique_ptr<HotKeyRegistrar> CreateHotKeyRegistrar(HotKeyPressed on_pressed) = 0;
  // The system's atom table that names hotkey registrations (Windows' global atoms); null
  // where the system has none, and the session keeps a table of its own.
  virtual HotKeyAtoms* SystemHotKeyAtoms() { return nullptr; }

  // The shell's dialogs, modal over the main window; each returns once closed. Each is drawn
  // as its description says: the session decides what a dialog shows, the toolkit draws it.
  virtual std::string AskExitPasswordText(const ExitPasswordDescription& dialog) = 0;
  virtual void ShowAboutBox(const AboutBoxDescription& dialog) = 0;
  // kClearNothing when closed without the button, else kClearCache or kClearCacheAndPasswords.
  virtual std::uint8_t AskClearBrowsingData(const ClearDataDescription& dialog) = 0;
  // Shows the splash modal over the main window and returns at once, so the start page loads
  // behind it. A picture that cannot be decoded throws before anything is shown.
  virtual std::unique_ptr<SplashWindow> ShowSplash(const SplashDescription& splash) = 0;

  // The what's-new window, modal over the main window; returns once it is closed, however.
  virtual void ShowWhatsNew(const WhatsNewDescription& dialog) = 0;
  // The download's progress window, not modal; its Cancel button and its close box call
  // `on_cancel` once.
  virtual std::unique_ptr<UpdateProgressWindow> ShowUpdateProgress(
      const UpdateProgressDescription& window, std::function<void()> on_cancel) = 0;
};

}  // namespace velumbra
