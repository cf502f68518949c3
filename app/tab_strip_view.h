// The main window's tab pages as the window logic sees them: each toolkit implements it in a
// file of its own, and the main window gives access to it (MainWindowView::TabStrip).
#pragma once

#include <string>

#include "browser/browser_control.h"

namespace velumbra {

// Each page holds one browser; the strip owns them.
class TabStripView {
 public:
  virtual ~TabStripView() = default;

  virtual void ShowTabs() = 0;
  virtual BrowserControl& AddTabPage() = 0;  // appended and made the active page
  virtual int TabCount() const = 0;
  virtual BrowserControl& TabBrowser(int index) = 0;
  virtual int TabIndexOf(const BrowserControl& browser) const = 0;  // -1 when not a tab
  virtual int ActiveTabIndex() const = 0;
  virtual void SelectTab(int index) = 0;
  virtual void RemoveTab(int index) = 0;
  virtual void SetTabCaption(int index, const std::string& caption) = 0;
  // The close button on the active tab: its square size and the size of its picture (0 keeps
  // the size it has), and the hint shown while the mouse rests on it.
  virtual void SetCloseButton(bool visible, int size_pixels, int image_pixels,
                              const std::string& hint) = 0;
};

}  // namespace velumbra
