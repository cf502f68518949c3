// The main window as the window logic sees it: the toolkit layer (GTK on Linux, Win32 later)
// implements it. Sizes are outer window pixels.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/tab_strip_view.h"
#include "browser/browser_control.h"

namespace velumbra {

struct WindowRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;

  bool operator==(const WindowRect&) const = default;
};

// What the window reports back to its logic, on the UI thread.
struct MainWindowEvents {
  std::function<void()> OnShow;
  std::function<void()> OnHide;
  std::function<void(int command_id)> OnSystemCommand;
  std::function<void(int tab_index)> OnTabDoubleClick;
  std::function<void()> OnCloseButtonClick;
  // True lets the window close.
  std::function<bool()> OnCloseQuery;
  std::function<void()> OnDestroy;
};

class MainWindowView {
 public:
  virtual ~MainWindowView() = default;

  virtual void SetEvents(MainWindowEvents events) = 0;

  virtual void SetSize(int width, int height) = 0;
  virtual void SetBounds(const WindowRect& bounds) = 0;
  // The screen the window shows on (the primary one before it is first shown).
  virtual WindowRect ScreenBounds() const = 0;
  virtual WindowRect Bounds() const = 0;
  virtual void SetResizable(bool resizable) = 0;
  virtual void SetKeepOnTop(bool on_top) = 0;
  virtual void SetMaximized(bool maximized) = 0;
  // No border and maximised.
  virtual void SetFullscreen(bool fullscreen) = 0;
  virtual void SetCaption(const std::string& caption) = 0;
  virtual void SetTitleButtons(bool minimize, bool maximize) = 0;
  // A theme of the shell's table by name; empty for the application-wide one.
  virtual void SetTheme(const std::string& theme_name) = 0;
  // Keeps the window out of screen captures where the system can; false when it cannot.
  virtual bool SetExcludedFromCapture(bool excluded) = 0;

  // The window menu (the system menu on Windows, the header bar's menu on Linux).
  virtual void AppendSystemMenuSeparator() = 0;
  virtual void AppendSystemMenuItem(int command_id, const std::string& text) = 0;

  // Scale factor of the monitor nearest to the window, in percent.
  virtual int CurrentScalePercent() const = 0;

  // The single browser, filling the client area, hidden until shown.
  virtual std::unique_ptr<BrowserControl> CreateWindowBrowser() = 0;

  // The tab pages; their events (double click, close button) come through MainWindowEvents.
  virtual TabStripView& TabStrip() = 0;

  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool IsVisible() const = 0;
  // The window's button in the taskbar (on X11: the skip-taskbar hint, inverted).
  virtual void SetTaskbarButton(bool present) = 0;
  // Restores a minimised window and brings it in front of the others.
  virtual void BringToFront() = 0;
  // Closes through the normal close path (the close query decides).
  virtual void Close() = 0;
  // Marks the window once a page has loaded, for scripts and tests that see only windows.
  virtual void MarkPageLoaded() = 0;
};

}  // namespace velumbra
