// The tray icon's pop-up menu and the main window's visibility states: which of the window,
// its taskbar button and the tray icon are present after each hide or show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "payload/option_set.h"

namespace velumbra {

// IconClick is the icon itself clicked, not an item of the menu.
enum class TrayMenuCommand { Show, Separator, About, Exit, IconClick };

struct TrayMenuItem {
  TrayMenuCommand command = TrayMenuCommand::Separator;
  std::string name;     // the component name: N_Show, N2, N_About, N_Exit
  std::string caption;  // empty for the separator
  std::string image;    // menu image name, empty for none

  bool operator==(const TrayMenuItem&) const = default;
};

// PopupMenu1's items in order; English for language 2, Chinese otherwise. No access keys.
std::vector<TrayMenuItem> TrayMenuItems(std::int32_t language_id);

struct WindowVisibility {
  bool window_visible = false;
  bool taskbar_button = false;
  bool tray_icon = false;

  bool operator==(const WindowVisibility&) const = default;
};

// Before the first show: the tray icon is up, the application window has its taskbar button.
WindowVisibility StartingVisibility();

enum class VisibilityEvent {
  CloseToTray,    // close request with the tray option: hide, HideTaskbarButton
  HotKeyHide,     // hide, HideTaskbarButton
  TrayIconClick,  // show, ShowTaskbarButton
  HotKeyShow,     // show, ShowTaskbarButton, bring to the foreground
  TrayMenuShow,   // N_Show: show only, the taskbar button stays as it was
};

// Every hide (FormHide) shows the tray icon exactly when this is true; every show
// (FormShow) hides it.
bool TrayIconShownWhileHidden(const OptionSet& options);

WindowVisibility VisibilityAfter(VisibilityEvent event, WindowVisibility before,
                                 const OptionSet& options);

}  // namespace velumbra
