// A tab page of the Windows main window: a borderless cream window captioned "WebView" that
// holds one browser, whose engine draws into it. Hiding the page hides its engine.
#pragma once

#include <windows.h>

#include <memory>

#include "toolkit/win32/web_view_win32.h"
#include "toolkit/win32/window_base_win32.h"

namespace velumbra {

class Win32TabPage final : private Win32Window {
 public:
  Win32TabPage(HWND parent, const RECT& bounds, const WebView2Engine& engine);
  ~Win32TabPage() override;

  Win32BrowserControl& browser() const { return *browser_; }

  // Moves the page to `bounds` in the parent's client area, shown or hidden.
  void Place(const RECT& bounds, bool shown);

 private:
  RECT ClientArea() const;

  std::unique_ptr<Win32BrowserControl> browser_;
};

}  // namespace velumbra
