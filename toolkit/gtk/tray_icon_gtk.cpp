#include "toolkit/gtk/tray_icon_gtk.h"

#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <utility>

#include "extras/application_icon.h"

namespace velumbra {
namespace {

constexpr char kIconName[] = "velumbra-app-icon";
// Shown when the icon cannot be written out, so the item still has a picture.
constexpr char kFallbackIconName[] = "application-x-executable";

struct IconLocation {
  std::string theme_path;  // empty: look the name up in the desktop's icon theme
  std::string name;
};

// Hosts read the icon from a file, so the embedded one is written to a per-user folder.
// g_file_set_contents replaces it in one step, so a host never reads half an icon.
IconLocation WriteApplicationIcon() {
  const Bytes png = ApplicationIconPng();
  if (png.empty()) return {"", kFallbackIconName};
  gchar* folder = g_build_filename(g_get_user_runtime_dir(), "velumbra", "icons", nullptr);
  gchar* file = g_strconcat(folder, G_DIR_SEPARATOR_S, kIconName, ".png", nullptr);
  const bool written = g_mkdir_with_parents(folder, 0700) == 0 &&
                       g_file_set_contents(file, reinterpret_cast<const gchar*>(png.data()),
                                           static_cast<gssize>(png.size()), nullptr);
  IconLocation location =
      written ? IconLocation{folder, kIconName} : IconLocation{"", kFallbackIconName};
  g_free(file);
  g_free(folder);
  return location;
}

}  // namespace

struct GtkTrayIcon::Indicator {
  std::function<void(TrayMenuCommand)> on_command;
  AppIndicator* indicator = nullptr;
  GtkWidget* menu = nullptr;

  static void OnItemActivate(GtkMenuItem* item, gpointer data) {
    auto* self = static_cast<Indicator*>(data);
    const auto command =
        static_cast<TrayMenuCommand>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "command")));
    if (self->on_command) self->on_command(command);
  }

  // Plain labels: without a mnemonic the menu has no access keys.
  GtkWidget* AddItem(const TrayMenuItem& item) {
    GtkWidget* widget = item.command == TrayMenuCommand::Separator
                            ? gtk_separator_menu_item_new()
                            : gtk_menu_item_new_with_label(item.caption.c_str());
    gtk_widget_set_name(widget, item.name.c_str());
    if (item.command != TrayMenuCommand::Separator) {
      g_object_set_data(G_OBJECT(widget), "command",
                        GINT_TO_POINTER(static_cast<int>(item.command)));
      g_signal_connect(widget, "activate", G_CALLBACK(OnItemActivate), this);
    }
    gtk_widget_show(widget);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), widget);
    return widget;
  }
};

GtkTrayIcon::GtkTrayIcon(const std::string& application_id, std::int32_t language_id,
                         std::function<void(TrayMenuCommand)> on_command)
    : indicator_(std::make_unique<Indicator>()) {
  indicator_->on_command = std::move(on_command);
  const IconLocation icon = WriteApplicationIcon();
  indicator_->indicator = app_indicator_new(application_id.c_str(), icon.name.c_str(),
                                            APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (!icon.theme_path.empty()) {
    app_indicator_set_icon_theme_path(indicator_->indicator, icon.theme_path.c_str());
  }

  indicator_->menu = GTK_WIDGET(g_object_ref_sink(gtk_menu_new()));
  GtkWidget* show_item = nullptr;
  for (const TrayMenuItem& item : TrayMenuItems(language_id)) {
    GtkWidget* widget = indicator_->AddItem(item);
    if (item.command == TrayMenuCommand::Show) show_item = widget;
  }
  app_indicator_set_menu(indicator_->indicator, GTK_MENU(indicator_->menu));
  // The target must already be in the indicator's menu.
  if (show_item) app_indicator_set_secondary_activate_target(indicator_->indicator, show_item);
  SetVisible(true);
}

GtkTrayIcon::~GtkTrayIcon() {
  // Passive first: the process may stay on the bus, and hosts hide a passive item at once.
  SetVisible(false);
  g_object_unref(indicator_->indicator);
  gtk_widget_destroy(indicator_->menu);
  g_object_unref(indicator_->menu);
}

void GtkTrayIcon::SetVisible(bool visible) {
  app_indicator_set_status(indicator_->indicator,
                           visible ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
}

bool GtkTrayIcon::IsVisible() const {
  return app_indicator_get_status(indicator_->indicator) == APP_INDICATOR_STATUS_ACTIVE;
}

}  // namespace velumbra
