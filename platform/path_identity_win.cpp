#include <windows.h>

#include "platform/path_identity.h"
#include "platform/win_text.h"

namespace velumbra::platform {

// The invariant locale's upper case, so the result is the same under every user's language.
std::string PathIdentityText(const std::string& utf8_path) {
  std::wstring wide = Utf8ToWide(utf8_path);
  if (wide.empty()) return utf8_path;
  std::wstring upper(wide.size(), L'\0');
  const int length = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide.c_str(),
                                     static_cast<int>(wide.size()), upper.data(),
                                     static_cast<int>(upper.size()), nullptr, nullptr, 0);
  if (length <= 0) return utf8_path;
  upper.resize(static_cast<std::size_t>(length));
  return WideToUtf8(upper);
}

}  // namespace velumbra::platform
