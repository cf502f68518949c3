// A theme of the shell's table on a Win32 window or dialog: what Win32 can take of it without
// a style engine of its own. The caption bar takes the theme's title colours through DWM (where
// the system draws captions so: Windows 11), the client area its background, and texts without
// a colour of their own its text colour.
#pragma once

#include <windows.h>

#include <optional>

#include "app/dialog_description.h"
#include "app/theme_table.h"

namespace velumbra {

void ApplyCaptionColours(HWND window, const Theme& theme);

COLORREF ColorRefOf(RgbColour colour);

// The theme's window background as a system colour; none keeps the system's.
std::optional<COLORREF> ThemeBackground(const Theme& theme);
std::optional<COLORREF> ThemeText(const Theme& theme);

}  // namespace velumbra
