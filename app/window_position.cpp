#include "app/window_position.h"

#include <filesystem>
#include <system_error>

#include "payload/path_hash.h"
#include "platform/ini_file.h"
#include "platform/utf8_path.h"

namespace velumbra {

namespace {

constexpr const char* kSection = "position";

void CreateFolderOf(const std::string& path) {
  std::error_code ignored;  // a write into a missing folder fails and reports itself
  std::filesystem::create_directories(platform::PathFromUtf8(path).parent_path(), ignored);
}

int ReadKey(const std::string& path, const char* key, int fallback) {
  return platform::ReadIniInteger(path, kSection, key).value_or(fallback);
}

}  // namespace

std::string WindowPositionPathFor(const std::string& appdata_root,
                                  const std::string& executable_path) {
  const auto folder = platform::PathFromUtf8(appdata_root) /
                      platform::PathFromUtf8("TAV_" + PathHash(executable_path));
  return platform::PathToUtf8(folder / "positon.ini");
}

std::optional<SavedWindowPosition> LoadWindowPosition(const std::string& path) {
  CreateFolderOf(path);
  std::error_code error;
  if (!std::filesystem::exists(platform::PathFromUtf8(path), error)) return std::nullopt;
  SavedWindowPosition position;
  position.scale = ReadKey(path, "scale", 100);
  position.bounds.left = ReadKey(path, "left", 0);
  position.bounds.top = ReadKey(path, "top", 0);
  position.bounds.width = ReadKey(path, "width", 1920);
  position.bounds.height = ReadKey(path, "height", 1080);
  return position;
}

void SaveWindowPosition(const std::string& path, const SavedWindowPosition& position) {
  CreateFolderOf(path);
  platform::WriteIniIntegers(path, kSection,
                             {{"scale", position.scale},
                              {"left", position.bounds.left},
                              {"top", position.bounds.top},
                              {"width", position.bounds.width},
                              {"height", position.bounds.height}});
}

}  // namespace velumbra
