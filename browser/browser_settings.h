// The settings every browser control receives once its engine is ready, taken from the
// option set. The toolkit layer writes them to its engine.
#pragma once

#include <string>

#include "payload/option_set.h"

namespace velumbra {

struct BrowserSettings {
  bool status_bar = false;
  // The swipe gesture for back and forward is only ever switched off; false leaves the
  // engine's default.
  bool swipe_navigation_off = false;
  bool pinch_zoom = false;
  // Empty: the engine's own user agent.
  std::string user_agent;
  bool autofill = true;
  bool password_autosave = true;
  // Zoom with Ctrl and the mouse wheel or Ctrl and plus or minus.
  bool zoom_control = false;
  // The engine's developer tools; off with debugging disabled, so no key or menu of the
  // engine's own opens them.
  bool developer_tools = true;
  // Development runs only: the page's script errors and console errors go to the terminal.
  bool report_page_errors = false;

  bool operator==(const BrowserSettings&) const = default;
};

BrowserSettings BrowserSettingsFor(const OptionSet& options);

}  // namespace velumbra
