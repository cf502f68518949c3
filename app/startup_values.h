// The values a run of the shell works from, computed once at start-up from the executable's
// path and the user's data root, and handed to whoever needs them.
#pragma once

#include <cstdint>
#include <string>

namespace velumbra {

struct StartupValues {
  std::string executable_path;
  std::string appdata_root;          // "APPDATA"
  std::string data_folder;           // the per-installation folder (PathHash of the exe folder)
  std::string archive_path;          // data_folder + "temp" + "UI.zip"
  std::string engine_folder;         // the main browser's profile and loader folder
  std::string engine_loader_path;    // engine_folder + "WebView2Loader32.dll"
  std::string shared_page_folder;    // the tab pages' profile folder
  std::string window_position_path;  // "positon.ini"
  std::uint16_t server_port = 0;     // the port the local server is started on
  bool development = false;          // a development run: content from a folder, reloaded
};

StartupValues StartupValuesFor(const std::string& appdata_root, const std::string& executable_path,
                               std::uint16_t server_port);

}  // namespace velumbra
