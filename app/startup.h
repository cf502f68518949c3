// Program entry: from the first instruction to the main window's message loop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/instance_activation.h"
#include "payload/option_set.h"
#include "server/web_server_module.h"

namespace velumbra {

// What the entry needs from the toolkit.
class ShellPlatform {
 public:
  virtual ~ShellPlatform() = default;
  virtual void ShowWarning(const std::string& text, const std::string& caption) = 0;
  // Initialises the toolkit and its application window; returns that window's handle.
  virtual std::uint32_t InitializeApplication() = 0;
  virtual InstanceWindows& Windows() = 0;
  virtual void SelectStyle(const std::string& style_name) = 0;
  // Creates the main window and runs the message loop until the application ends.
  virtual void RunMainWindow(TDataModule_WebServer& web_server, const OptionSet& options) = 0;
};

struct StartRefusal {
  std::string text;
  std::string caption;
};

// With online update on, the executable must keep its packaged file name (compared
// case-sensitively). A refusal for languages 1 and 2; other languages start anyway.
std::optional<StartRefusal> ExecutableNameRefusal(const OptionSet& options,
                                                  const std::string& executable_file_name);

// The start-up sequence. Returns the process exit code (0, also after a refusal or when a
// previous instance was activated).
int RunShell(ShellPlatform& platform);

}  // namespace velumbra
