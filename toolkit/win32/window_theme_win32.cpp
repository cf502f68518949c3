#include "toolkit/win32/window_theme_win32.h"

#include "app/theme_table.h"
#include "toolkit/win32/theme_colours_win32.h"

namespace velumbra {

Win32WindowTheme::~Win32WindowTheme() {
  if (background_ != nullptr) ::DeleteObject(background_);
}

void Win32WindowTheme::Apply(HWND window, const std::string& name) {
  const auto theme = FindTheme(name);
  if (!theme) return;
  if (background_ != nullptr) ::DeleteObject(background_);
  background_ = nullptr;
  if (const auto colour = ThemeBackground(*theme)) background_ = ::CreateSolidBrush(*colour);
  ApplyCaptionColours(window, *theme);
  ::InvalidateRect(window, nullptr, TRUE);
}

}  // namespace velumbra
