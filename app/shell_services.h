// What the main window's logic asks of the shell around it, in narrow interfaces. The session
// implements them over the desktop toolkit and the system; tests record what is asked.
//
//   ShellMessages  the message boxes, and running an event handler the platform's way
//   ShellWindows   the windows beside the main window: About, clear data, splash, tray icon
//   ShellProgram   the program's own life: its end and its update check
//   ExitPrompts    the exit question, the exit password and the beep (exit_rules.h)
//   HostActions    what the host object "Demo" does to the program and the computer
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/exit_rules.h"
#include "browser/host_object.h"

namespace velumbra {

class ShellMessages {
 public:
  virtual ~ShellMessages() = default;
  // Runs a window event's handler the way the platform runs event handlers: an error that
  // escapes it is shown in the default error box and the application goes on.
  virtual void RunGuarded(const std::function<void()>& handler) = 0;
  // The platform's plain message box: no icon, the application's title as its caption.
  virtual void ShowMessage(const std::string& text) = 0;
  virtual void ShowInformation(const std::string& text, const std::string& caption) = 0;
  virtual void ShowError(const std::string& text, const std::string& caption) = 0;
};

class ShellWindows {
 public:
  virtual ~ShellWindows() = default;
  virtual void ShowAboutBox() = 0;
  // The clear-data dialog: kClearNothing, kClearCache or kClearCacheAndPasswords.
  virtual std::uint8_t AskClearBrowsingData() = 0;
  // Shows the splash screen and returns at once; the session closes it later.
  virtual void ShowSplash() = 0;
  virtual void SetTrayIconVisible(bool visible) = 0;
  // Selects the application-wide style again.
  virtual void SelectApplicationStyle() = 0;
};

class ShellProgram {
 public:
  virtual ~ShellProgram() = default;
  // Ends the message loop once control returns to it.
  virtual void TerminateApplication() = 0;
  // Starts the online update's check when the package has one; returns at once.
  virtual void CheckNewVersion() = 0;
  // Runs `task` later from the message loop, in the order of the calls: the way out of an
  // engine's event handler, which must return before a dialog, a close or a wait.
  virtual void RunOnUiThread(std::function<void()> task) = 0;
};

// Everything the main window's logic is given besides its view and the start-up values; the
// referenced objects outlive the window.
struct ShellServices {
  ShellMessages& messages;
  ShellWindows& windows;
  ShellProgram& program;
  ExitPrompts& exit_prompts;
  HostActions host_actions;
};

}  // namespace velumbra
