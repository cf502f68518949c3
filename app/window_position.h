// The saved window position: an INI file per executable path with one section "position".
#pragma once

#include <optional>
#include <string>

#include "app/main_window_view.h"

namespace velumbra {

// APPDATA + "TAV_" + PathHash(executable path) + "positon.ini" (the file name is spelled so).
std::string WindowPositionPathFor(const std::string& appdata_root,
                                  const std::string& executable_path);

struct SavedWindowPosition {
  int scale = 100;  // read and not used
  WindowRect bounds{0, 0, 1920, 1080};
};

// Creates the file's folder; nullopt when the file does not exist. Missing keys take their
// defaults.
std::optional<SavedWindowPosition> LoadWindowPosition(const std::string& path);
// Creates the folder and writes all five keys.
void SaveWindowPosition(const std::string& path, const SavedWindowPosition& position);

}  // namespace velumbra
