// What the folder watcher's tests share.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "platform/folder_watcher.h"

namespace velumbra::platform::testing {

void Write(const std::filesystem::path& path, const std::string& text);
// The changes reported within a few seconds, by file name, until `wanted` is among them.
std::vector<std::string> NamesSeen(FolderWatcher& watcher, const std::string& wanted);

}  // namespace velumbra::platform::testing
