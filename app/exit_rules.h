// What each way of closing the main window leads to: hiding to the tray, a yes/no question,
// the exit password, or the end of the program. A pure plan per closing path, and a small
// runner that asks through the ExitPrompts seam. The GUI layer hides the window, saves its
// position and closes or terminates as the result says.
#pragma once

#include <string>
#include <string_view>

#include "payload/option_set.h"

namespace velumbra {

enum class ExitPath {
  // These go through the main window's close query (FormCloseQuery).
  CloseBox,
  AltF4,
  EscapeInFullScreen,
  ContextMenuExit,
  // The system's query before log-off or shut-down, answered by the same close query.
  SessionEnd,
  // The tray menu's Exit item (N_ExitClick): never hides to the tray.
  TrayMenuExit,
};

enum class ExitStep { HideToTray, AskQuestion, AskExitPassword, Exit };

// A Yes/No message box with the question icon, No being the default button.
struct ExitQuestion {
  std::string text;
  std::string caption;

  bool operator==(const ExitQuestion&) const = default;
};

struct ExitPlan {
  ExitStep step = ExitStep::Exit;
  ExitQuestion question;  // AskQuestion only
  // Once the exit goes ahead (Exit, Yes, or the right password): SaveWindowPosition first.
  bool save_window_position = false;

  bool operator==(const ExitPlan&) const = default;
};

inline constexpr std::string_view kExitQuestionCaption = "提示";
// Sounded when the exit password has been accepted.
inline constexpr int kExitAcceptedBeepHz = 1200;
inline constexpr int kExitAcceptedBeepMs = 300;

// The close query's question keeps its brackets even around an empty name.
std::string CloseQueryQuestionText(std::string_view soft_name);
// The tray menu's question names the program only when it has a name.
std::string TrayExitQuestionText(std::string_view soft_name);

ExitPlan PlanExit(ExitPath path, const OptionSet& options);

// The dialogs and the beep the exit rules need from the window system.
class ExitPrompts {
 public:
  virtual ~ExitPrompts() = default;
  // True when the user answered Yes.
  virtual bool AskYesNo(const ExitQuestion& question) = 0;
  // Shows TForm_ExitPassword modally, centred over the main window, and returns the edit's
  // text once the dialog has closed, whether by "确认" or by its close box.
  virtual std::string AskExitPasswordText() = 0;
  virtual void Beep(int frequency_hz, int duration_ms) = 0;
};

// Shows the password dialog and checks the entry against EX_ExitPassword.
bool ExitPasswordAccepted(ExitPrompts& prompts, const OptionSet& options);

enum class ExitOutcome {
  HideToTray,  // refuse the close, hide the window, HideTaskbarButton
  Stay,        // refused or not confirmed: nothing changes
  Exit,        // close the main window (or terminate, for the tray menu's Exit)
};

struct ExitResult {
  ExitOutcome outcome = ExitOutcome::Stay;
  bool save_window_position = false;  // only ever true with Exit

  bool operator==(const ExitResult&) const = default;
};

// Plans the path, asks what the plan asks, and beeps on an accepted password.
ExitResult RunExit(ExitPath path, const OptionSet& options, ExitPrompts& prompts);

}  // namespace velumbra
