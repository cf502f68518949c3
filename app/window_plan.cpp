#include "app/window_plan.h"

namespace velumbra {

WindowPlan WindowPlanFor(const OptionSet& options) {
  WindowPlan plan;
  plan.width = options.EX_Init_Width;
  plan.height = options.EX_init_Height;
  plan.centred = options.EX_Init_Pos_Center;
  plan.load_saved_position = options.EX_Save_Window_Pos_Size;
  plan.resizable = options.EX_WindowResize;
  plan.keep_on_top = options.EX_Keep_on_top;
  plan.maximized = options.EX_LaunchMaximized;
  if (options.EX_Launch_Fullscreen) {
    plan.fullscreen = true;
    plan.resizable = false;
    plan.maximized = true;
  }
  plan.caption = options.EX_Title_String;
  plan.minimize_button = options.EX_Title_MinButton;
  plan.maximize_button = options.EX_Title_MaxButton;
  plan.theme = options.EX_Title_Theme;
  return plan;
}

WindowPlacement PlaceWindow(const WindowPlan& plan, const std::optional<WindowRect>& saved,
                            const WindowRect& screen) {
  WindowPlacement placement;
  placement.width = saved ? saved->width : plan.width;
  placement.height = saved ? saved->height : plan.height;
  if (plan.centred) {
    // The whole outer rectangle, title bar included, is centred.
    placement.bounds = WindowRect{screen.left + (screen.width - placement.width) / 2,
                                  screen.top + (screen.height - placement.height) / 2,
                                  placement.width, placement.height};
  } else if (saved) {
    placement.bounds = *saved;
  }
  return placement;
}

std::string SystemMenuAboutText(int language_id, const std::string& soft_name) {
  if (language_id == 1) return "关于 " + soft_name;
  if (language_id == 2) return "About " + soft_name;
  return {};
}

}  // namespace velumbra
