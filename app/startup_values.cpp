#include "app/startup_values.h"

#include "app/window_position.h"
#include "browser/engine_folder.h"
#include "payload/content_archive.h"

namespace velumbra {

StartupValues StartupValuesFor(const std::string& appdata_root, const std::string& executable_path,
                               std::uint16_t server_port) {
  StartupValues values;
  values.executable_path = executable_path;
  values.appdata_root = appdata_root;
  values.data_folder = AppDataFolderFor(appdata_root, executable_path);
  values.archive_path = ContentArchivePathFor(values.data_folder);
  values.engine_folder = EngineFolderFor(appdata_root, FileNameOfPath(executable_path));
  values.engine_loader_path = EngineLoaderPathFor(values.engine_folder);
  values.shared_page_folder = SharedPageFolderFor(appdata_root);
  values.window_position_path = WindowPositionPathFor(appdata_root, executable_path);
  values.server_port = server_port;
  return values;
}

}  // namespace velumbra
