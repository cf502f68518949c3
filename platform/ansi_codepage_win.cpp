// The ANSI code page is the active Windows code page (CP_ACP).
#include <windows.h>

#include "platform/ansi_codepage.h"
#include "platform/win_text.h"

namespace velumbra::platform {

// Goes through UTF-16. The first WideCharToMultiByte call, with no buffer, returns the byte count
// needed; the second fills a string of exactly that size.
std::string Utf8ToAnsi(std::string_view utf8) {
  const std::wstring wide = Utf8ToWide(utf8);
  // Empty text gives an empty result without calling the conversion API.
  if (wide.empty()) return {};
  const int length = ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()),
                                           nullptr, 0, nullptr, nullptr);
  std::string ansi(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), ansi.data(), length,
                        nullptr, nullptr);
  return ansi;
}

// The same two-call pattern in the other direction: size the UTF-16 buffer, fill it, then convert
// it to UTF-8.
std::string AnsiToUtf8(std::string_view ansi) {
  if (ansi.empty()) return {};
  const int length =
      ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), wide.data(), length);
  return WideToUtf8(wide);
}

}  // namespace velumbra::platform
