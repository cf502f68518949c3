#include "toolkit/win32/window_theme_win32.h"

#include <dwmapi.h>

#include "app/theme_table.h"
#include "toolkit/win32/win32_frame_rules.h"

namespace velumbra {

namespace {

constexpr DWORD kDwmUseDarkCaption = 20;     // DWMWA_USE_IMMERSIVE_DARK_MODE
constexpr DWORD kDwmCaptionColour = 35;      // DWMWA_CAPTION_COLOR
constexpr DWORD kDwmCaptionTextColour = 36;  // DWMWA_TEXT_COLOR

}  // namespace

Win32WindowTheme::~Win32WindowTheme() {
  if (background_ != nullptr) ::DeleteObject(background_);
}

void Win32WindowTheme::Apply(HWND window, const std::string& name) {
  const auto theme = FindTheme(name);
  if (!theme) return;
  if (background_ != nullptr) ::DeleteObject(background_);
  background_ = nullptr;
  if (const auto colour = ColorRefOf(theme->window_background)) {
    background_ = ::CreateSolidBrush(*colour);
  }
  if (const auto caption = ColorRefOf(theme->title_background)) {
    const BOOL dark = IsDarkColour(*caption) ? TRUE : FALSE;
    ::DwmSetWindowAttribute(window, kDwmUseDarkCaption, &dark, sizeof(dark));
    const COLORREF caption_colour = *caption;
    ::DwmSetWindowAttribute(window, kDwmCaptionColour, &caption_colour, sizeof(caption_colour));
  }
  if (const auto caption_text = ColorRefOf(theme->title_text)) {
    const COLORREF text_colour = *caption_text;
    ::DwmSetWindowAttribute(window, kDwmCaptionTextColour, &text_colour, sizeof(text_colour));
  }
  ::InvalidateRect(window, nullptr, TRUE);
}

}  // namespace velumbra
