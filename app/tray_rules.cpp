#include "app/tray_rules.h"

namespace velumbra {
namespace {

constexpr std::int32_t kEnglishLanguageId = 2;

WindowVisibility Hidden(WindowVisibility state, const OptionSet& options) {
  state.window_visible = false;
  state.tray_icon = TrayIconShownWhileHidden(options);
  return state;
}

WindowVisibility Shown(WindowVisibility state) {
  state.window_visible = true;
  state.tray_icon = false;
  return state;
}

WindowVisibility WithTaskbarButton(WindowVisibility state, bool present) {
  state.taskbar_button = present;
  return state;
}

}  // namespace

std::vector<TrayMenuItem> TrayMenuItems(std::int32_t language_id) {
  const bool english = language_id == kEnglishLanguageId;
  return {
      // The two trailing spaces of the Chinese caption are part of it.
      {TrayMenuCommand::Show, "N_Show", english ? "Display Main Form" : "显示主界面  ", ""},
      {TrayMenuCommand::Separator, "N2", "", ""},
      {TrayMenuCommand::About, "N_About", english ? "About" : "关于", ""},
      {TrayMenuCommand::Exit, "N_Exit", english ? "Exit" : "退出", "exit48K"},
  };
}

WindowVisibility StartingVisibility() { return {false, true, true}; }

bool TrayIconShownWhileHidden(const OptionSet& options) {
  return options.EX_Minimize_to_Tray_on_Close;
}

WindowVisibility VisibilityAfter(VisibilityEvent event, WindowVisibility before,
                                 const OptionSet& options) {
  switch (event) {
    case VisibilityEvent::CloseToTray:
    case VisibilityEvent::HotKeyHide:
      return WithTaskbarButton(Hidden(before, options), false);
    case VisibilityEvent::TrayIconClick:
    case VisibilityEvent::HotKeyShow:
      return WithTaskbarButton(Shown(before), true);
    case VisibilityEvent::TrayMenuShow:
      return Shown(before);
  }
  return before;
}

}  // namespace velumbra
