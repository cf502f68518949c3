// The packaged application in the desktop's application menu (Linux): an XDG desktop entry
// and its icon in the user's data folder, written and removed on the user's request.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/bytes.h"

namespace velumbra {

struct MenuEntry {
  std::string id;       // the entry's file name without ".desktop", also the icon's name
  std::string name;     // shown in the menu
  std::string command;  // the executable's absolute path
  Bytes icon_png;       // empty: an entry without an icon
};

// One id per installation, so two copies of an application get an entry each.
std::string MenuEntryId(const std::string& executable_path);

// XDG_DATA_HOME when it is absolute, otherwise HOME + "/.local/share". Throws
// std::runtime_error when neither is known.
std::string UserDataHome();

// Width and height from a PNG's header; nullopt for anything else.
std::optional<std::pair<std::uint32_t, std::uint32_t>> PngSize(ByteView png);

// Writes DATA_HOME/applications/ID.desktop and, with an icon,
// DATA_HOME/icons/hicolor/WxH/apps/ID.png, each replacing an earlier one whole. Returns the
// entry's path. Throws std::runtime_error.
std::string InstallMenuEntry(const MenuEntry& entry, const std::string& data_home);

// Removes the entry and its icons in any size. False when there was nothing to remove.
// Throws std::runtime_error when one cannot be removed.
bool RemoveMenuEntry(const std::string& id, const std::string& data_home);

}  // namespace velumbra
