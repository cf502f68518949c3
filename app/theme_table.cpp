#include "app/theme_table.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "payload/ascii_text.h"

namespace velumbra {

namespace {

const std::array<Theme, 4>& Themes() {
  static const std::array<Theme, 4> kThemes = {{
      {"Windows", "", "", "", "", "", "", "", ""},
      {"Sky", "#eaf4fc", "#1b3a57", "#3a78b5", "#ffffff", "#2e75b6", "#ffffff", "#1b3a57",
       "#ffffff"},
      {"Carbon", "#2b2b2b", "#e6e6e6", "#1e1e1e", "#f0f0f0", "#4aa3df", "#3c3c3c", "#e6e6e6",
       "#1e1e1e"},
      {"IcebergClassico", "#f3f6f8", "#2f3e4c", "#c9d6df", "#1f2d3a", "#52616b", "#ffffff",
       "#2f3e4c", "#ffffff"},
  }};
  return kThemes;
}

}  // namespace

std::vector<std::string> ThemeNames() {
  std::vector<std::string> names;
  for (const auto& theme : Themes()) names.push_back(theme.name);
  return names;
}

std::optional<Theme> FindTheme(std::string_view name) {
  for (const auto& theme : Themes()) {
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
  rule(scope + " button", "border-color", theme.accent);
  if (!theme.button_background.empty()) rule(scope + " button", "background-image", "none");
  rule(scope + " button", "background-color", theme.button_background);
  rule(scope + " button, " + scope + " button label", "color", theme.button_text);
  // Menus: the window's colours, the highlighted item in the accent colour. The selectors
  // are more specific than the label rules above, which would otherwise reach the items.
  const std::string menu = scope + " menu, " + scope + " .menu, " + scope + " .context-menu";
  rule(menu, "background-color", theme.window_background);
  rule(scope + " menu menuitem, " + scope + " menu menuitem label", "color", theme.text);
  rule(scope + " menu menuitem:hover", "background-color", theme.accent);
  rule(scope + " menu menuitem:hover, " + scope + " menu menuitem:hover label", "color",
       theme.selection_text);
  return css;
}

namespace {

double ChannelLuminance(int value) {
  const double channel = value / 255.0;
  return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double RelativeLuminance(std::string_view colour) {
  const auto channel = [&](std::size_t offset) {
    return static_cast<int>(
        std::strtol(std::string(colour.substr(offset, 2)).c_str(), nullptr, 16));
  };
  if (colour.size() != 7 || colour[0] != '#') return 0;
  return 0.2126 * ChannelLuminance(channel(1)) + 0.7152 * ChannelLuminance(channel(3)) +
         0.0722 * ChannelLuminance(channel(5));
}

}  // namespace

double ContrastRatio(std::string_view first, std::string_view second) {
  const double a = RelativeLuminance(first);
  const double b = RelativeLuminance(second);
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

Theme DialogTheme(std::string_view theme_name) {
  const auto theme = FindTheme(theme_name.empty() ? kApplicationThemeName : theme_name);
  return theme ? *theme : *FindTheme("Windows");
}

}  // namespace velumbra
