// The main window's side of starting the local server: the start itself, and when it fails the
// question whether to restart the program with administrator rights (which can make the URL
// reservation that later runs rely on).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "server/web_server_module.h"

namespace velumbra {

// The message box the window shows; tests answer it.
class UserPrompt {
 public:
  virtual ~UserPrompt() = default;
  // Modal box with the buttons Yes and No and the information icon; true for Yes.
  virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
};

struct ServerStartPrompt {
  std::string text;
  std::string caption;
};

// The question by EX_Language_ID: Chinese for 0 and 1, English for 2, empty for the rest.
ServerStartPrompt ServerStartPromptFor(int language_id);

// Starts the server on `port`. When it does not start, asks the user (in the language of
// `language_id`, the options' EX_Language_ID) and on Yes calls `restart_elevated`. True when
// the server is listening.
bool StartLocalServer(TDataModule_WebServer& module, std::uint16_t port, int language_id,
                      std::string& errmsg, UserPrompt& prompt,
                      const std::function<void()>& restart_elevated);

// Runs `executable_path` (the shell's own) elevated without arguments through the module's
// platform; when the system accepts the request, calls `terminate_application` (which ends the
// message loop later). True then. Linux never elevates: false, so the caller goes on as if the
// user had declined.
bool RestartElevated(TDataModule_WebServer& module, const std::string& executable_path,
                     const std::function<void()>& terminate_application);

}  // namespace velumbra
