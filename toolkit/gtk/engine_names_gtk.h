// The engine's context-menu actions and keys under the names the shell's rules use.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <string>

namespace velumbra {

// The menu rules' name of an engine item ("cut", "back", "saveImageAs", ...); "other" for
// an item the rules do not know.
std::string MenuItemName(WebKitContextMenuAction action);

// The Windows virtual-key code of a key the shell looks at; 0 for the rest.
std::uint32_t VirtualKeyOf(guint keyval);

}  // namespace velumbra
