#include "app/tray_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velumbra {
namespace {

std::vector<std::string> Captions(const std::vector<TrayMenuItem>& items) {
  std::vector<std::string> captions;
  for (const TrayMenuItem& item : items) captions.push_back(item.caption);
  return captions;
}

TEST(TrayMenuTest, EnglishOnlyForLanguageTwo) {
  const std::vector<std::string> chinese = {"显示主界面  ", "", "关于", "退出"};
  const std::vector<std::string> english = {"Display Main Form", "", "About", "Exit"};
  EXPECT_EQ(Captions(TrayMenuItems(1)), chinese);
  EXPECT_EQ(Captions(TrayMenuItems(2)), english);
  EXPECT_EQ(Captions(TrayMenuItems(0)), chinese);
  EXPECT_EQ(Captions(TrayMenuItems(3)), chinese);
}

TEST(TrayMenuTest, OrderNamesAndTheExitImage) {
  const std::vector<TrayMenuItem> items = TrayMenuItems(2);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0], (TrayMenuItem{TrayMenuCommand::Show, "N_Show", "Display Main Form", ""}));
  EXPECT_EQ(items[1], (TrayMenuItem{TrayMenuCommand::Separator, "N2", "", ""}));
  EXPECT_EQ(items[2], (TrayMenuItem{TrayMenuCommand::About, "N_About", "About", ""}));
  EXPECT_EQ(items[3], (TrayMenuItem{TrayMenuCommand::Exit, "N_Exit", "Exit", "exit48K"}));
}

OptionSet TrayOption(bool tray) {
  OptionSet options;
  options.EX_Minimize_to_Tray_on_Close = tray;
  return options;
}

struct Step {
  VisibilityEvent event;
  WindowVisibility expected;  // window, taskbar button, tray icon
};

struct VisibilityCase {
  const char* description;
  bool tray_option;
  std::vector<Step> steps;
};

TEST(WindowVisibilityTest, FollowsTheStateTable) {
  const VisibilityCase cases[] = {
      {"tray close, then tray click",
       true,
       {{VisibilityEvent::TrayIconClick, {true, true, false}},
        {VisibilityEvent::CloseToTray, {false, false, true}},
        {VisibilityEvent::TrayIconClick, {true, true, false}}}},
      {"N_Show brings the window back without a taskbar button",
       true,
       {{VisibilityEvent::TrayIconClick, {true, true, false}},
        {VisibilityEvent::CloseToTray, {false, false, true}},
        {VisibilityEvent::TrayMenuShow, {true, false, false}},
        {VisibilityEvent::HotKeyHide, {false, false, true}},
        {VisibilityEvent::HotKeyShow, {true, true, false}}}},
      {"hotkey hide without the tray option leaves nothing on screen",
       false,
       {{VisibilityEvent::HotKeyShow, {true, true, false}},
        {VisibilityEvent::HotKeyHide, {false, false, false}},
        {VisibilityEvent::HotKeyShow, {true, true, false}}}},
  };
  for (const VisibilityCase& c : cases) {
    SCOPED_TRACE(c.description);
    const OptionSet options = TrayOption(c.tray_option);
    WindowVisibility state = StartingVisibility();
    EXPECT_EQ(state, (WindowVisibility{false, true, true}));
    for (const Step& step : c.steps) {
      state = VisibilityAfter(step.event, state, options);
      EXPECT_EQ(state, step.expected) << "after event " << static_cast<int>(step.event);
    }
  }
}

}  // namespace
}  // namespace velumbra
