// What the main window needs from the rest of the process and the system, as plain
// functions, so the window logic runs against fakes in tests.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "app/exit_rules.h"
#include "browser/host_object.h"
#include "payload/content_archive.h"
#include "platform/autostart_store.h"
#include "server/local_server_start.h"

namespace velumbra {

struct ShellServices {
  // Runs a window event's handler the way the platform runs event handlers: an error that
  // escapes it is shown in the default error box and the application goes on.
  std::function<void(const std::function<void()>& handler)> run_guarded;

  UserPrompt* prompt = nullptr;  // the server start's question
  platform::AutostartStore* autostart = nullptr;
  // Keeps the archive the form's creation copies out, for the server that serves it.
  CopiedArchive* copied_archive = nullptr;
  // The platform's plain message box and its error box.
  std::function<void(const std::string& text)> show_message;
  std::function<void(const std::string& text, const std::string& caption)> show_error;
  // Ends the message loop once control returns to it.
  std::function<void()> terminate_application;
  HostActions host_actions;

  // The platform's information box with a caption.
  std::function<void(const std::string& text, const std::string& caption)> show_information;
  // The exit question, the exit password dialog and the beep.
  ExitPrompts* exit_prompts = nullptr;

  // Windows and actions that live beside the main window.
  std::function<void()> show_about_box;
  // The clear-data dialog: kClearNothing, kClearCache or kClearCacheAndPasswords.
  std::function<std::uint8_t()> ask_clear_kind;
  std::function<void(bool visible)> set_tray_icon_visible;
  // Shows the splash screen and returns at once; the splash closes itself later.
  std::function<void()> show_splash;
  std::function<void()> register_hotkey;
  std::function<void()> check_new_version;
  std::function<void()> select_application_style;
  // A page's content has loaded (after PageLoadedFlag is set): the window is marked.
  std::function<void()> page_loaded;
};

}  // namespace velumbra
