#include "tools/packer/resource_command.h"

#include <algorithm>
#include <filesystem>

#include "payload/payload_footer.h"
#include "platform/file_stream.h"
#include "platform/utf8_path.h"
#include "tools/packer/pack_errors.h"
#include "tools/packer/pe_resources.h"
#include "tools/packer/shell_image.h"
#include "tools/packer/shell_signature.h"

namespace velumbra::packer {

void AddResourcesToImage(const std::string& utf8_path, const std::vector<ResourceEntry>& entries) {
  ShellImage shell = LoadShellImage(utf8_path);
  if (shell.target != ShellTarget::kLinux) {
    throw PackError("resources of a Windows executable come from its resource script");
  }
  {
    platform::FileStream probe(utf8_path, platform::FileAccess::kRead,
                               platform::FileCreation::kOpenExisting, platform::kShareRead);
    if (FindValidPayloadFooter(probe)) throw PackError("already packaged: " + utf8_path);
  }
  for (const auto& entry : entries) shell.resources.Put(entry);
  const Bytes block = SerializeResourceBlock(shell.resources);
  platform::FileStream out(utf8_path, platform::FileAccess::kWrite,
                           platform::FileCreation::kCreateAlways, platform::kShareNone);
  out.Write(shell.image.data(), shell.image.size());
  out.Write(block.data(), block.size());
}

namespace {

Bytes ReadImage(const std::string& utf8_path, std::int64_t* image_end) {
  platform::FileStream file(utf8_path, platform::FileAccess::kRead,
                            platform::FileCreation::kOpenExisting, platform::kShareRead);
  if (image_end != nullptr) *image_end = ImageEndBeforePayload(file);
  file.Seek(0);
  return platform::ReadAll(file);
}

// Packing fills the blank USER_DATA resource and appends the content; an executable without
// that resource is no shell and was never packed.
bool IsPackedWindowsImage(ByteView image, bool has_payload) {
  if (has_payload) return true;
  try {
    const Bytes user_data = ReadPeRcData(image, "USER_DATA");
    return std::any_of(user_data.begin(), user_data.end(),
                       [](std::uint8_t byte) { return byte != ' '; });
  } catch (const PackError&) {
    return false;
  }
}

}  // namespace

bool IsWindowsImage(const std::string& utf8_path) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(platform::PathFromUtf8(utf8_path), error)) return false;
  return LooksLikePeImage(ReadImage(utf8_path, nullptr));
}

WindowsVersionChange SetWindowsFileVersion(const std::string& utf8_path,
                                           const FileVersion& version) {
  std::int64_t image_end = 0;
  Bytes image = ReadImage(utf8_path, &image_end);
  if (!LooksLikePeImage(image)) throw PackError("not a Windows executable: " + utf8_path);
  // The version is part of the shell a package is made from; a packed file keeps its own.
  if (IsPackedWindowsImage(image, image_end != static_cast<std::int64_t>(image.size()))) {
    throw PackError("already packaged: " + utf8_path);
  }
  const PeResourceSlot slot = FindPeVersionSlot(image);
  const auto begin = image.begin() + static_cast<std::ptrdiff_t>(slot.file_offset);
  Bytes info(begin, begin + static_cast<std::ptrdiff_t>(slot.size));
  WindowsVersionChange change;
  change.kept_texts = RewriteVersionInfo(info, version);
  std::copy(info.begin(), info.end(), begin);
  change.signature_removed = RemoveCertificateTable(image);
  // Without a signature to drop the size stays, and the file is written over in place.
  platform::FileStream out(utf8_path, platform::FileAccess::kWrite,
                           change.signature_removed ? platform::FileCreation::kCreateAlways
                                                    : platform::FileCreation::kOpenExisting,
                           platform::kShareNone);
  out.Write(image.data(), image.size());
  return change;
}

}  // namespace velumbra::packer
