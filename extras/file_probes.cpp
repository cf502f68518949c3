#include "extras/file_probes.h"

#include <filesystem>
#include <system_error>

#include "platform/file_stream.h"
#include "platform/process_env.h"
#include "platform/utf8_path.h"

namespace velumbra {

bool IsExeFolderWritable() {
  const auto executable = platform::PathFromUtf8(platform::ExecutablePath());
  return IsFolderWritable(platform::PathToUtf8(executable.parent_path()));
}

bool IsFolderWritable(const std::string& Folder) {
  const auto probe = platform::PathFromUtf8(Folder) / "~test_write.tmp";
  try {
    platform::FileStream file(platform::PathToUtf8(probe), platform::FileAccess::kReadWrite,
                              platform::FileCreation::kCreateAlways, platform::kShareNone);
    file.Close();
  } catch (const platform::FileError&) {
    return false;
  }
  std::error_code ignored;  // the answer is already known; a leftover probe does no harm
  std::filesystem::remove(probe, ignored);
  return true;
}

}  // namespace velumbra
