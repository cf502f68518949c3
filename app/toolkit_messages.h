// The message boxes and questions of the shell's rules, shown by the desktop toolkit: the
// main window's messages, the server start's question and the exit questions.
#pragma once

#include <functional>
#include <string>

#include "app/desktop_toolkit.h"
#include "app/exit_rules.h"
#include "app/shell_services.h"
#include "server/local_server_start.h"

namespace velumbra {

class ToolkitMessages final : public ShellMessages, public UserPrompt, public ExitPrompts {
 public:
  explicit ToolkitMessages(DesktopToolkit& toolkit) : toolkit_(toolkit) {}

  void RunGuarded(const std::function<void()>& handler) override;
  void ShowMessage(const std::string& text) override;
  void ShowInformation(const std::string& text, const std::string& caption) override;
  void ShowError(const std::string& text, const std::string& caption) override;

  // The server start's question.
  bool AskYesNo(const std::string& text, const std::string& caption) override;
  bool AskYesNo(const ExitQuestion& question) override;
  std::string AskExitPasswordText() override;
  void Beep(int frequency_hz, int duration_ms) override;

 private:
  DesktopToolkit& toolkit_;
};

}  // namespace velumbra
