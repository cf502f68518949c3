// The tray icon on Linux: an application indicator (a StatusNotifierItem on the session bus,
// its menu exported as a dbusmenu) carrying the tray menu and the application icon.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/desktop_toolkit.h"
#include "app/tray_rules.h"

namespace velumbra {

class GtkTrayIcon final : public TrayIcon {
 public:
  // Visible from the start, as the tray icon is before the main window's first show.
  // on_command runs on the GTK thread for each chosen menu item. The indicator protocol has
  // no plain click: the host's secondary activation (a middle click) runs the Show item.
  GtkTrayIcon(const std::string& application_id, std::int32_t language_id,
              std::function<void(TrayMenuCommand)> on_command);
  ~GtkTrayIcon() override;
  GtkTrayIcon(const GtkTrayIcon&) = delete;
  GtkTrayIcon& operator=(const GtkTrayIcon&) = delete;

  void SetVisible(bool visible) override;  // the indicator's status: active or passive
  bool IsVisible() const;

 private:
  struct Indicator;
  std::unique_ptr<Indicator> indicator_;
};

}  // namespace velumbra
