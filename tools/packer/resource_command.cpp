#include "tools/packer/resource_command.h"

#include "payload/payload_footer.h"
#include "platform/file_stream.h"
#include "tools/packer/pack_errors.h"
#include "tools/packer/shell_image.h"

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

}  // namespace velumbra::packer
