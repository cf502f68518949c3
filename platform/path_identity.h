// Which path texts name the same file: the file systems of Windows ignore letter case, those
// of Linux do not.
#pragma once

#include <string>

namespace velumbra::platform {

// The path as its file system compares it: on Windows in upper case (every letter, not only
// ASCII ones, as the file system's own case table does); on Linux unchanged.
std::string PathIdentityText(const std::string& utf8_path);

}  // namespace velumbra::platform
