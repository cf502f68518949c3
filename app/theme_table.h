// The shell's visual styles by name: "Windows" (the system's look), "Sky", "Carbon" and
// "IcebergClassico". The toolkit layer turns a theme into its own styling.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velumbra {

struct Theme {
  std::string name;
  // Colours as "#rrggbb"; empty ones keep the system's.
  std::string window_background;
  std::string text;
  std::string title_background;
  std::string title_text;
  std::string accent;
  // Buttons, and the highlighted item of a menu.
  std::string button_background;
  std::string button_text;
  std::string selection_text;  // on `accent`

  bool operator==(const Theme&) const = default;
};

// The application-wide style: the dialogs that have no style of their own take it.
inline constexpr std::string_view kApplicationThemeName = "Sky";

// WCAG contrast ratio of two "#rrggbb" colours, 1 to 21.
double ContrastRatio(std::string_view first, std::string_view second);

// The names of the known themes, in table order.
std::vector<std::string> ThemeNames();

// The theme of that name (letter case ignored); nullopt for an unknown name. An empty name
// is the application-wide style.
std::optional<Theme> FindTheme(std::string_view name);

// The theme a dialog takes for a style name such as EX_Title_Theme: an empty name is the
// application-wide style; a name the table does not know leaves the system's look
// ("Windows").
Theme DialogTheme(std::string_view theme_name);

// CSS for the toolkit, scoped to widgets carrying `style_class`. Menus opened from such a
// widget (the context menu, the header bar's menu) take the window's colours as well, not
// the label colours of the place they were opened from.
std::string ThemeCss(const Theme& theme, std::string_view style_class);

}  // namespace velumbra
