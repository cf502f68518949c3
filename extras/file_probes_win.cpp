#include <windows.h>

#include "extras/file_probes.h"
#include "platform/win_text.h"

namespace velumbra {

bool IsFileReadOnly(const std::string& FileName) {
  const DWORD attributes = GetFileAttributesW(platform::Utf8ToWide(FileName).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return false;
  return (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

}  // namespace velumbra
