#include "app/exit_rules.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "app/exit_password_rules.h"

namespace velumbra {
namespace {

using ::testing::_;
using ::testing::Return;

struct ExitOptions {
  bool tray = false;
  bool confirm = false;
  std::string password{};
  bool save_position = false;
  std::string soft_name = "Demo";
};

OptionSet MakeOptions(const ExitOptions& flags) {
  OptionSet options;
  options.EX_Minimize_to_Tray_on_Close = flags.tray;
  options.EX_Confirm_on_Exit = flags.confirm;
  options.EX_ExitPassword = flags.password;
  options.EX_Save_Window_Pos_Size = flags.save_position;
  options.EX_SoftName = flags.soft_name;
  options.EX_Language_ID = 2;  // the exit texts stay Chinese in English too
  return options;
}

struct PlanCase {
  const char* description;
  ExitPath path;
  ExitOptions options;
  ExitStep step;
  std::string question;  // expected text for AskQuestion
};

class PlanExitTest : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanExitTest, PicksStepAndQuestion) {
  const PlanCase& c = GetParam();
  SCOPED_TRACE(c.description);
  const ExitPlan plan = PlanExit(c.path, MakeOptions(c.options));
  EXPECT_EQ(plan.step, c.step);
  if (c.step == ExitStep::AskQuestion) {
    EXPECT_EQ(plan.question.text, c.question);
    EXPECT_EQ(plan.question.caption, "提示");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, PlanExitTest,
    ::testing::Values(
        PlanCase{"close box, no options: closes", ExitPath::CloseBox, {}, ExitStep::Exit, ""},
        PlanCase{"close box with tray and confirmation: only hides",
                 ExitPath::CloseBox,
                 {.tray = true, .confirm = true},
                 ExitStep::HideToTray,
                 ""},
        PlanCase{"Alt+F4 with tray", ExitPath::AltF4, {.tray = true}, ExitStep::HideToTray, ""},
        PlanCase{"Esc in full screen with tray",
                 ExitPath::EscapeInFullScreen,
                 {.tray = true},
                 ExitStep::HideToTray,
                 ""},
        PlanCase{"context menu Exit with tray",
                 ExitPath::ContextMenuExit,
                 {.tray = true},
                 ExitStep::HideToTray,
                 ""},
        PlanCase{"tray menu Exit ignores the tray option",
                 ExitPath::TrayMenuExit,
                 {.tray = true},
                 ExitStep::Exit,
                 ""},
        PlanCase{"tray menu Exit with tray and confirmation asks",
                 ExitPath::TrayMenuExit,
                 {.tray = true, .confirm = true},
                 ExitStep::AskQuestion,
                 "确认退出程序 [Demo] 吗（Y/N）？"},
        PlanCase{"log-off with tray hides and refuses the log-off",
                 ExitPath::SessionEnd,
                 {.tray = true},
                 ExitStep::HideToTray,
                 ""},
        PlanCase{"log-off with confirmation asks the close query's question",
                 ExitPath::SessionEnd,
                 {.confirm = true},
                 ExitStep::AskQuestion,
                 "确认退出程序 [Demo] 吗（Y/N）？"},
        PlanCase{"password without confirmation is not asked",
                 ExitPath::CloseBox,
                 {.password = "secret"},
                 ExitStep::Exit,
                 ""},
        PlanCase{"confirmation with password asks the password",
                 ExitPath::CloseBox,
                 {.confirm = true, .password = "secret"},
                 ExitStep::AskExitPassword,
                 ""},
        PlanCase{"tray menu Exit with password asks the password",
                 ExitPath::TrayMenuExit,
                 {.confirm = true, .password = "secret"},
                 ExitStep::AskExitPassword,
                 ""},
        PlanCase{"close query keeps empty brackets without a name",
                 ExitPath::CloseBox,
                 {.confirm = true, .soft_name = ""},
                 ExitStep::AskQuestion,
                 "确认退出程序 [] 吗（Y/N）？"},
        PlanCase{"tray question drops the name part without a name",
                 ExitPath::TrayMenuExit,
                 {.confirm = true, .soft_name = ""},
                 ExitStep::AskQuestion,
                 "确认退出程序吗（Y/N）？"}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(ExitPlanTest, SavesPositionOnlyWhenTheExitGoesAhead) {
  EXPECT_TRUE(
      PlanExit(ExitPath::CloseBox, MakeOptions({.save_position = true})).save_window_position);
  EXPECT_FALSE(PlanExit(ExitPath::CloseBox, MakeOptions({.tray = true, .save_position = true}))
                   .save_window_position);
  EXPECT_FALSE(PlanExit(ExitPath::CloseBox, MakeOptions({})).save_window_position);
}

class FakePrompts : public ExitPrompts {
 public:
  MOCK_METHOD(bool, AskYesNo, (const ExitQuestion& question), (override));
  MOCK_METHOD(std::string, AskExitPasswordText, (), (override));
  MOCK_METHOD(void, Beep, (int frequency_hz, int duration_ms), (override));
};

TEST(RunExitTest, RightPasswordExitsWithTheBeep) {
  FakePrompts prompts;
  EXPECT_CALL(prompts, AskExitPasswordText()).WillOnce(Return("Secret 1"));
  EXPECT_CALL(prompts, Beep(1200, 300));
  EXPECT_CALL(prompts, AskYesNo(_)).Times(0);
  const ExitResult result = RunExit(
      ExitPath::CloseBox,
      MakeOptions({.confirm = true, .password = "Secret 1", .save_position = true}), prompts);
  EXPECT_EQ(result, (ExitResult{ExitOutcome::Exit, true}));
}

TEST(RunExitTest, WrongOrMissingPasswordStaysSilently) {
  for (const std::string entered : {"secret 1", "Secret 1 ", "", "Secret"}) {
    FakePrompts prompts;
    EXPECT_CALL(prompts, AskExitPasswordText()).WillOnce(Return(entered));
    EXPECT_CALL(prompts, Beep(_, _)).Times(0);
    const ExitResult result = RunExit(
        ExitPath::TrayMenuExit,
        MakeOptions({.confirm = true, .password = "Secret 1", .save_position = true}), prompts);
    EXPECT_EQ(result, (ExitResult{ExitOutcome::Stay, false})) << "entered '" << entered << "'";
  }
}

TEST(RunExitTest, AnswerToTheQuestionDecides) {
  for (const bool yes : {true, false}) {
    FakePrompts prompts;
    EXPECT_CALL(prompts, AskYesNo(ExitQuestion{"确认退出程序 [Demo] 吗（Y/N）？", "提示"}))
        .WillOnce(Return(yes));
    const ExitResult result =
        RunExit(ExitPath::ContextMenuExit, MakeOptions({.confirm = true}), prompts);
    EXPECT_EQ(result.outcome, yes ? ExitOutcome::Exit : ExitOutcome::Stay);
  }
}

TEST(RunExitTest, TrayOptionHidesWithoutAsking) {
  FakePrompts prompts;
  EXPECT_CALL(prompts, AskYesNo(_)).Times(0);
  EXPECT_CALL(prompts, AskExitPasswordText()).Times(0);
  const ExitResult result = RunExit(
      ExitPath::CloseBox, MakeOptions({.tray = true, .confirm = true, .password = "x"}), prompts);
  EXPECT_EQ(result, (ExitResult{ExitOutcome::HideToTray, false}));
}

TEST(ExitPasswordRulesTest, OkButtonNeedsAVisibleCharacter) {
  const struct {
    std::string text;
    bool enabled;
  } cases[] = {
      {"", false},           {"   ", false}, {"\t\r\n \x1F", false},
      {" a ", true},         {"密", true},   {"\x7F", true},  // DEL is above 32
      {" \x01x\x01 ", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExitPasswordOkEnabled(c.text), c.enabled) << "'" << c.text << "'";
  }
}

TEST(ExitPasswordRulesTest, MatchIsExactAndUntrimmed) {
  const struct {
    std::string entered;
    std::string password;
    bool matches;
  } cases[] = {
      {"Secret", "Secret", true},
      {"secret", "Secret", false},
      {"Secret ", "Secret", false},
      {"Secre", "Secret", false},
      {"   ", "   ", true},
      {"  ", "   ", false},
      {"密码", "密码", true},
      {"密吗", "密码", false},
      {"", "x", false},
      {std::string("a\0b", 3), "a", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ExitPasswordMatches(c.entered, c.password), c.matches)
        << "'" << c.entered << "' vs '" << c.password << "'";
  }
}

}  // namespace
}  // namespace velumbra
