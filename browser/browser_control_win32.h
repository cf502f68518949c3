// The browser control of the Windows window layer: a child window of its parent that the
// parent lays out, with the engine inside.
#pragma once

#include <windows.h>

#include <memory>

#include "browser/browser_control.h"

namespace velumbra {

class Win32BrowserControl : public BrowserControl {
 public:
  // The child window that holds the engine; the parent moves and sizes it.
  virtual HWND Host() const = 0;
};

std::unique_ptr<Win32BrowserControl> CreateWin32BrowserControl(HWND parent);

}  // namespace velumbra
