// A built shell executable as the packer sees it: which target it is for, and its image
// without any payload (and, for Linux, without its resource block) from an earlier packing.
#pragma once

#include <string>

#include "payload/resource_block.h"
#include "platform/bytes.h"

namespace velumbra::packer {

enum class ShellTarget { kWindows, kLinux };

struct ShellImage {
  ShellTarget target = ShellTarget::kLinux;
  Bytes image;              // the executable part
  ResourceBlock resources;  // Linux: the resources it carried; Windows: unused
  // Carries the configuration or content of an earlier packing, whole or cut short.
  bool already_packed = false;
  // Windows: it was signed; the signature no longer matched and was taken out of `image`.
  bool signature_removed = false;
};

// Throws PackError for a missing file or one that is not a Windows or Linux executable.
ShellImage LoadShellImage(const std::string& utf8_path);

// The sealed configuration of a packaged executable (empty when it has none).
Bytes ReadUserData(const ShellImage& shell);

const char* TargetName(ShellTarget target);

}  // namespace velumbra::packer
