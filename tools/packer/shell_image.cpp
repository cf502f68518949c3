#include "tools/packer/shell_image.h"

#include <cstring>
#include <filesystem>

#include "platform/file_stream.h"
#include "platform/memory_size.h"
#include "platform/utf8_path.h"
#include "tools/packer/pack_errors.h"
#include "tools/packer/pe_resources.h"

namespace velumbra::packer {
namespace {

bool IsElf(const Bytes& image) {
  return image.size() >= 4 && std::memcmp(image.data(),
                                          "\x7F"
                                          "ELF",
                                          4) == 0;
}

Bytes ReadRange(platform::Stream& file, std::int64_t offset, std::int64_t length) {
  Bytes bytes(MemorySize(length));
  file.Seek(offset);
  if (!bytes.empty()) file.ReadExact(bytes.data(), bytes.size());
  return bytes;
}

}  // namespace

ShellImage LoadShellImage(const std::string& utf8_path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(platform::PathFromUtf8(utf8_path), error)) {
    throw PackError("shell executable not found: " + utf8_path);
  }
  platform::FileStream file(utf8_path, platform::FileAccess::kRead,
                            platform::FileCreation::kOpenExisting, platform::kShareRead);
  const std::int64_t end = ImageEndBeforePayload(file);

  ShellImage shell;
  shell.image = ReadRange(file, 0, end);
  if (LooksLikePeImage(shell.image)) {
    shell.target = ShellTarget::kWindows;
    FindPeRcDataSlot(shell.image, "USER_DATA");  // a shell without the room can't be packed
    return shell;
  }
  if (!IsElf(shell.image)) throw PackError("not a Windows or Linux executable: " + utf8_path);
  shell.target = ShellTarget::kLinux;
  if (const auto location = LocateResourceBlock(file, end)) {
    shell.resources = ReadResourceBlock(file, *location);
    shell.image.resize(static_cast<std::size_t>(location->offset));
  }
  return shell;
}

Bytes ReadUserData(const ShellImage& shell) {
  if (shell.target == ShellTarget::kWindows) return ReadPeRcData(shell.image, "USER_DATA");
  const ResourceEntry* entry = shell.resources.Find(kResourceTypeRcData, "USER_DATA");
  return entry != nullptr ? entry->data : Bytes{};
}

const char* TargetName(ShellTarget target) {
  return target == ShellTarget::kWindows ? "Windows" : "Linux";
}

}  // namespace velumbra::packer
