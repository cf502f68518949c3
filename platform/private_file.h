// Writing a secret (a private key) into a new file that only its owner can read.
#pragma once

#include <string>

#include "platform/bytes.h"

namespace velumbra::platform {

// Creates `path` with `content`; the file must not exist yet. Linux: mode 0600 from its
// creation on. Windows: a protected access list that grants only the file's owner. Throws
// std::runtime_error (an existing file is left alone).
void WritePrivateFile(const std::string& path, ByteView content);

}  // namespace velumbra::platform
