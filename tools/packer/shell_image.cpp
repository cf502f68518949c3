#include "tools/packer/shell_image.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/file_stream.h"
#include "platform/memory_size.h"
#include "platform/utf8_path.h"
#include "tools/packer/pack_errors.h"
#include "tools/packer/pe_resources.h"
#include "tools/packer/shell_signature.h"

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

bool IsBlank(const Bytes& data) {
  return std::all_of(data.begin(), data.end(), [](std::uint8_t byte) { return byte == ' '; });
}

bool HasUserData(const ResourceBlock& block) {
  const ResourceEntry* entry = block.Find(kResourceTypeRcData, "USER_DATA");
  return entry != nullptr && !entry->data.empty();
}

// A packed Linux file that lost its tail has no footer, so its resource block, which carries
// the packed configuration, no longer ends the file: look for one anywhere in the image.
bool ContainsPackedResourceBlock(const Bytes& image) {
  static constexpr char kMagic[] = "VLMBRSRC";
  const auto magic_end = kMagic + sizeof(kMagic) - 1;
  platform::MemoryStream stream(image);
  for (auto at = std::search(image.begin(), image.end(), kMagic, magic_end); at != image.end();
       at = std::search(at + 1, image.end(), kMagic, magic_end)) {
    const auto block_end = static_cast<std::int64_t>(at - image.begin()) + 8;
    try {
      const auto location = LocateResourceBlock(stream, block_end);
      if (location && HasUserData(ReadResourceBlock(stream, *location))) return true;
    } catch (const std::exception&) {
      // Not a block: the bytes only happen to hold the magic.
    }
  }
  return false;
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
  const bool has_payload = end != file.Size();

  ShellImage shell;
  shell.image = ReadRange(file, 0, end);
  if (LooksLikePeImage(shell.image)) {
    shell.target = ShellTarget::kWindows;
    shell.signature_removed = RemoveCertificateTable(shell.image);
    FindPeRcDataSlot(shell.image, "USER_DATA");  // a shell without the room can't be packed
    // A fresh shell holds only the blank placeholder; packing fills it.
    shell.already_packed = has_payload || !IsBlank(ReadPeRcData(shell.image, "USER_DATA"));
    return shell;
  }
  if (!IsElf(shell.image)) throw PackError("not a Windows or Linux executable: " + utf8_path);
  shell.target = ShellTarget::kLinux;
  if (const auto location = LocateResourceBlock(file, end)) {
    shell.resources = ReadResourceBlock(file, *location);
    shell.image.resize(static_cast<std::size_t>(location->offset));
  }
  shell.already_packed =
      has_payload || HasUserData(shell.resources) || ContainsPackedResourceBlock(shell.image);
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
