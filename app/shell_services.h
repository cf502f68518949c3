// What the main window needs from the rest of the process and the system, as plain
// functions, so the window logic runs against fakes in tests.
#pragma once

#include <functional>
#include <string>

#include "browser/host_object.h"
#include "platform/autostart_store.h"
#include "server/local_server_start.h"

namespace velumbra {

struct ShellServices {
  std::string appdata_root;
  std::string executable_path;

  UserPrompt* prompt = nullptr;  // the server start's question
  platform::AutostartStore* autostart = nullptr;
  // The platform's plain message box and its error box.
  std::function<void(const std::string& text)> show_message;
  std::function<void(const std::string& text, const std::string& caption)> show_error;
  // Ends the message loop once control returns to it.
  std::function<void()> terminate_application;
  HostActions host_actions;

  // Windows and actions that live beside the main window.
  std::function<void()> show_about_box;
  std::function<void()> clear_browser_cache;
  std::function<void()> show_splash_once;
  std::function<void()> register_hotkey;
  std::function<void()> check_new_version;
  std::function<void()> select_application_style;
  // A page's content has loaded (after PageLoadedFlag is set).
  std::function<void()> page_loaded;
};

}  // namespace velumbra
