/*
 * Turns a closing path and the packaged options into an exit plan, then carries out that plan
 * through ExitPrompts. PlanExit checks in a fixed order: hiding to the tray, then no confirmation,
 * then the password, then the yes/no question. RunExit only performs the chosen step and reports
 * whether to save the window position.
 */
#include "app/exit_rules.h"

#include "app/exit_password_rules.h"

namespace velumbra {
namespace {

// Every path except the tray menu's Exit goes through the close query.
bool PassesCloseQuery(ExitPath path) { return path != ExitPath::TrayMenuExit; }

// The tray option turns the close box and its equivalents into "hide", the system's query
// before a log-off included: the program then stays in the tray and the log-off is refused.
bool HidesToTray(ExitPath path, const OptionSet& options) {
  return options.EX_Minimize_to_Tray_on_Close && PassesCloseQuery(path);
}

std::string QuestionTextFor(ExitPath path, std::string_view soft_name) {
  return PassesCloseQuery(path) ? CloseQueryQuestionText(soft_name)
                                : TrayExitQuestionText(soft_name);
}

}  // namespace

std::string CloseQueryQuestionText(std::string_view soft_name) {
  return "确认退出程序 [" + std::string(soft_name) + "] 吗（Y/N）？";
}

std::string TrayExitQuestionText(std::string_view soft_name) {
  // An empty name gives "确认退出程序吗（Y/N）？". Any other name gives the same text as the close query.
  const std::string name_part = soft_name.empty() ? "" : " [" + std::string(soft_name) + "] ";
  return "确认退出程序" + name_part + "吗（Y/N）？";
}

ExitPlan PlanExit(ExitPath path, const OptionSet& options) {
  ExitPlan plan;
  // Hiding is checked first, so a hidden window keeps save_window_position false and nothing is
  // asked.
  if (HidesToTray(path, options)) {
    plan.step = ExitStep::HideToTray;
    return plan;
  }
  plan.save_window_position = options.EX_Save_Window_Pos_Size;
  // The password matters only together with the confirmation option.
  if (!options.EX_Confirm_on_Exit) {
    plan.step = ExitStep::Exit;
  } else if (!options.EX_ExitPassword.empty()) {
    plan.step = ExitStep::AskExitPassword;
  } else {
    plan.step = ExitStep::AskQuestion;
    plan.question = {QuestionTextFor(path, options.EX_SoftName), std::string(kExitQuestionCaption)};
  }
  return plan;
}

bool ExitPasswordAccepted(ExitPrompts& prompts, const OptionSet& options) {
  return ExitPasswordMatches(prompts.AskExitPasswordText(), options.EX_ExitPassword);
}

ExitResult RunExit(ExitPath path, const OptionSet& options, ExitPrompts& prompts) {
  const ExitPlan plan = PlanExit(path, options);
  bool confirmed = false;
  switch (plan.step) {
    case ExitStep::HideToTray:
      return {ExitOutcome::HideToTray, false};
    case ExitStep::Exit:
      confirmed = true;
      break;
    case ExitStep::AskQuestion:
      confirmed = prompts.AskYesNo(plan.question);
      break;
    case ExitStep::AskExitPassword:
      confirmed = ExitPasswordAccepted(prompts, options);
      if (confirmed) prompts.Beep(kExitAcceptedBeepHz, kExitAcceptedBeepMs);
      break;
  }
  // A No or a wrong password leaves the program running with save_window_position false.
  if (!confirmed) return {ExitOutcome::Stay, false};
  return {ExitOutcome::Exit, plan.save_window_position};
}

}  // namespace velumbra
