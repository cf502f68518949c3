#include "app/toolkit_messages.h"

#include <exception>

#include "app/exit_password_description.h"

namespace velumbra {

void ToolkitMessages::RunGuarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& error) {
    toolkit_.ShowMessage(MessageKind::Error, error.what(), toolkit_.ApplicationName());
  }
}

void ToolkitMessages::ShowMessage(const std::string& text) {
  toolkit_.ShowMessage(MessageKind::Plain, text, toolkit_.ApplicationName());
}

void ToolkitMessages::ShowInformation(const std::string& text, const std::string& caption) {
  toolkit_.ShowMessage(MessageKind::Information, text, caption);
}

void ToolkitMessages::ShowError(const std::string& text, const std::string& caption) {
  toolkit_.ShowMessage(MessageKind::Error, text, caption);
}

bool ToolkitMessages::AskYesNo(const std::string& text, const std::string& caption) {
  return toolkit_.AskYesNo(MessageKind::Information, text, caption, false);
}

// An exit question defaults to No, so a stray Enter keeps the program.
bool ToolkitMessages::AskYesNo(const ExitQuestion& question) {
  return toolkit_.AskYesNo(MessageKind::Question, question.text, question.caption, true);
}

std::string ToolkitMessages::AskExitPasswordText() {
  return toolkit_.AskExitPasswordText(DescribeExitPasswordDialog());
}

void ToolkitMessages::Beep(int frequency_hz, int duration_ms) {
  toolkit_.Beep(frequency_hz, duration_ms);
}

}  // namespace velumbra
