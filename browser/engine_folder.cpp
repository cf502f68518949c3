#include "browser/engine_folder.h"

#include <filesystem>
#include <system_error>

#include "extras/resource_utils.h"
#include "payload/path_hash.h"
#include "platform/utf8_path.h"

namespace velumbra {

namespace {

std::string JoinPath(const std::string& folder, const std::string& name) {
  return platform::PathToUtf8(platform::PathFromUtf8(folder) / platform::PathFromUtf8(name));
}

}  // namespace

std::string FileNameOfPath(std::string_view path) {
  const auto separator = path.find_last_of("/\\");
  return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

std::string EngineFolderFor(const std::string& appdata_root,
                            std::string_view executable_file_name) {
  return JoinPath(JoinPath(appdata_root, "Velumbra_Child"), PathHash(executable_file_name));
}

std::string SharedPageFolderFor(const std::string& appdata_root) {
  return JoinPath(appdata_root, "Velumbra");
}

std::string EngineLoaderPathFor(const std::string& engine_folder) {
  return JoinPath(engine_folder, std::string(kEngineLoaderFileName));
}

void PrepareEngineFolder(const std::string& folder) {
  std::error_code ignored;  // a folder that cannot be made surfaces when the engine starts
  std::filesystem::create_directories(platform::PathFromUtf8(folder), ignored);
  // Only the Windows shell carries a loader library; elsewhere there is no such resource and
  // nothing is written.
  ExtractResourceToFile(std::string(kEngineLoaderResourceName), EngineLoaderPathFor(folder), false);
}

void PrepareSharedPageFolder(const std::string& folder) {
  std::error_code ignored;
  std::filesystem::create_directories(platform::PathFromUtf8(folder), ignored);
}

}  // namespace velumbra
