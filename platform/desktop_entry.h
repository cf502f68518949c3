// Text of XDG desktop entries (.desktop files): the autostart entry and the menu entry.
#pragma once

#include <string>
#include <string_view>

namespace velumbra::platform {

// The Exec value that runs `command`: a program path, optionally in double quotes, becomes
// one quoted argument with the escapes both the Exec rules and the string rules require.
std::string DesktopExecValue(std::string_view command);

// The whole entry for `name` running `command`.
std::string AutostartDesktopEntry(std::string_view name, std::string_view command);

// The application menu's entry for `name` running `command`, with the theme icon `icon_name`
// (none when empty).
std::string MenuDesktopEntry(std::string_view name, std::string_view command,
                             std::string_view icon_name);

}  // namespace velumbra::platform
