#include "app/theme_table.h"

#include <array>

#include "payload/ascii_text.h"

namespace velumbra {

std::optional<Theme> FindTheme(std::string_view name) {
  static const std::array<Theme, 4> kThemes = {{
      {"Windows", "", "", "", "", ""},
      {"Sky", "#eaf4fc", "#1b3a57", "#5b9bd5", "#ffffff", "#2e75b6"},
      {"Carbon", "#2b2b2b", "#e6e6e6", "#1e1e1e", "#f0f0f0", "#4aa3df"},
      {"IcebergClassico", "#f3f6f8", "#2f3e4c", "#c9d6df", "#1f2d3a", "#52616b"},
  }};
  for (const auto& theme : kThemes) {
    if (EqualsIgnoringAsciiCase(theme.name, name)) return theme;
  }
  return std::nullopt;
}

std::string ThemeCss(const Theme& theme, std::string_view style_class) {
  const std::string scope = "." + std::string(style_class);
  std::string css;
  const auto rule = [&](const std::string& selector, const std::string& property,
                        const std::string& value) {
    if (!value.empty()) css += selector + " { " + property + ": " + value + "; }\n";
  };
  rule(scope, "background-color", theme.window_background);
  rule(scope + " label", "color", theme.text);
  rule(scope + " headerbar, " + scope + ".titlebar", "background", theme.title_background);
  rule(scope + " headerbar label", "color", theme.title_text);
  rule(scope + " notebook tab:checked label", "color", theme.accent);
  rule(scope + " button", "border-color", theme.accent);
  return css;
}

std::string DialogThemeName(const std::string& theme_name) {
  return theme_name.empty() ? "Sky" : theme_name;
}

}  // namespace velumbra
