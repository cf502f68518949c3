#include "toolkit/gtk/theme_gtk.h"

#include <set>

namespace velumbra {

void ApplyThemeToWindow(GtkWidget* window, const std::string& theme_name) {
  const auto theme = FindTheme(theme_name.empty() ? "Windows" : theme_name);
  if (theme) ApplyThemeToWindow(window, *theme);
}

void ApplyThemeToWindow(GtkWidget* window, const Theme& theme) {
  GtkStyleContext* style = gtk_widget_get_style_context(window);
  for (const auto& known : {"Windows", "Sky", "Carbon", "IcebergClassico"}) {
    gtk_style_context_remove_class(style, (std::string("velumbra-theme-") + known).c_str());
  }
  const std::string style_class = "velumbra-theme-" + theme.name;
  gtk_style_context_add_class(style, style_class.c_str());
  // Each theme's rules go to the screen once; windows pick them by their style class.
  static std::set<std::string> installed;
  if (!installed.insert(theme.name).second) return;
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, ThemeCss(theme, style_class).c_str(), -1, nullptr);
  gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window),
                                            GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

}  // namespace velumbra
