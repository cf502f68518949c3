// The main window's colours from the shell's theme table: the client area's background, and
// the caption's colours through DWM where the system draws the caption so.
#pragma once

#include <windows.h>

#include <string>

namespace velumbra {

class Win32WindowTheme {
 public:
  Win32WindowTheme() = default;
  ~Win32WindowTheme();
  Win32WindowTheme(const Win32WindowTheme&) = delete;
  Win32WindowTheme& operator=(const Win32WindowTheme&) = delete;

  // Gives `window` the colours of the named theme and redraws it; a name the table does not
  // know changes nothing.
  void Apply(HWND window, const std::string& name);

  // The client area's background; null while the theme leaves it to the system.
  HBRUSH background() const { return background_; }

 private:
  HBRUSH background_ = nullptr;
};

}  // namespace velumbra
