#include "browser/browser_settings.h"

namespace velumbra {

BrowserSettings BrowserSettingsFor(const OptionSet& options) {
  BrowserSettings settings;
  settings.status_bar = false;
  settings.swipe_navigation_off = options.EX_Touch_Swipe_to_Turn_Pages;
  settings.pinch_zoom = options.EX_Pinch_to_Zoom;
  if (!options.EX_UserAgent.empty()) settings.user_agent = options.EX_UserAgent + " (Chrome)";
  settings.autofill = true;
  // Always on: the option EX_PasswordAutosave is read but has no effect.
  settings.password_autosave = true;
  settings.zoom_control = options.EX_Scroll_Wheel_Zoom;
  settings.developer_tools = !options.EX_Disabledebug;
  return settings;
}

}  // namespace velumbra
