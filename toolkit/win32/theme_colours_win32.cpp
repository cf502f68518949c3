/*
 * Applies a theme's colours to Win32 windows. The title colours go to the caption as DWM window
 * attributes, while the window background and text colours are returned as COLORREF values for the
 * caller to paint with.
 */
#include "toolkit/win32/theme_colours_win32.h"

#include <dwmapi.h>

#include "toolkit/win32/win32_frame_rules.h"

namespace velumbra {
namespace {

constexpr DWORD kDwmUseDarkCaption = 20;     // DWMWA_USE_IMMERSIVE_DARK_MODE
constexpr DWORD kDwmCaptionColour = 35;      // DWMWA_CAPTION_COLOR
constexpr DWORD kDwmCaptionTextColour = 36;  // DWMWA_TEXT_COLOR

// A colour string that ColorRefOf cannot parse comes back empty, and callers then skip setting
// that colour.
std::optional<COLORREF> SystemColourOf(const std::string& hex_colour) {
  const auto colour = ColorRefOf(hex_colour);
  if (!colour) return std::nullopt;
  return static_cast<COLORREF>(*colour);
}

}  // namespace

// Systems without these attributes refuse them; the caption then stays the system's.
void ApplyCaptionColours(HWND window, const Theme& theme) {
  if (const auto caption = SystemColourOf(theme.title_background)) {
    // The dark-caption flag follows how dark the caption colour is, so the caption colour and dark
    // mode agree.
    const BOOL dark = IsDarkColour(*caption) ? TRUE : FALSE;
    ::DwmSetWindowAttribute(window, kDwmUseDarkCaption, &dark, sizeof(dark));
    const COLORREF caption_colour = *caption;
    ::DwmSetWindowAttribute(window, kDwmCaptionColour, &caption_colour, sizeof(caption_colour));
  }
  if (const auto caption_text = SystemColourOf(theme.title_text)) {
    const COLORREF text_colour = *caption_text;
    ::DwmSetWindowAttribute(window, kDwmCaptionTextColour, &text_colour, sizeof(text_colour));
  }
}

// Builds the value from its channels with the RGB macro, unlike the string overload used above.
COLORREF ColorRefOf(RgbColour colour) { return RGB(colour.red, colour.green, colour.blue); }

std::optional<COLORREF> ThemeBackground(const Theme& theme) {
  return SystemColourOf(theme.window_background);
}

std::optional<COLORREF> ThemeText(const Theme& theme) { return SystemColourOf(theme.text); }

}  // namespace velumbra
