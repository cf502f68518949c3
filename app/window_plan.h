// How the options shape the main window: size, placement, border, state, caption, buttons
// and theme, in the order they are applied.
#pragma once

#include <optional>
#include <string>

#include "app/main_window_view.h"
#include "payload/option_set.h"

namespace velumbra {

struct WindowPlan {
  int width = 0;
  int height = 0;
  bool centred = false;
  bool load_saved_position = false;
  bool resizable = false;
  bool keep_on_top = false;
  bool maximized = false;
  bool fullscreen = false;  // no border and maximised; overrides resizable and maximized
  std::string caption;
  bool minimize_button = false;
  bool maximize_button = false;
  std::string theme;

  bool operator==(const WindowPlan&) const = default;
};

WindowPlan WindowPlanFor(const OptionSet& options);

// Where the window first appears: the saved rectangle when there is one, else the plan's
// size; centring places that size in the middle of the screen and so replaces a saved
// place. Without a place the desktop chooses one.
struct WindowPlacement {
  int width = 0;
  int height = 0;
  std::optional<WindowRect> bounds;  // set when the place is decided here

  bool operator==(const WindowPlacement&) const = default;
};

WindowPlacement PlaceWindow(const WindowPlan& plan, const std::optional<WindowRect>& saved,
                            const WindowRect& screen);

// The window menu's About item: "关于 " or "About " + EX_SoftName; empty for other languages
// (the separator is still added).
std::string SystemMenuAboutText(int language_id, const std::string& soft_name);

inline constexpr int AboutCommandId = 2024;

// Caption of the window until the options are applied (and for good when the server fails).
inline constexpr const char* kDesignerCaption = "Base_APP";

}  // namespace velumbra
