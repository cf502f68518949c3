// The notification-area icon on Windows: Shell_NotifyIconW with a hidden window that receives
// its callback message and shows the tray menu.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/desktop_toolkit.h"

namespace velumbra {

// The callback message of the icon: lParam carries the mouse message (WM_LBUTTONUP,
// WM_RBUTTONUP). The menu's items are WM_COMMAND identifiers kTrayCommandBase + position.
inline constexpr unsigned kTrayCallbackMessage = 0x8000 + 1;  // WM_APP + 1
inline constexpr unsigned kTrayCommandBase = 100;

std::unique_ptr<TrayIcon> CreateWin32TrayIcon(const std::string& tip, std::int32_t language_id,
                                              std::function<void(TrayMenuCommand)> on_command);

}  // namespace velumbra
