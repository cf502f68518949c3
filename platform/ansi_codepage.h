// The system's ANSI code page: the active code page on Windows, the locale's
// character set on Linux (the C/POSIX locale counts as UTF-8 there).
#pragma once

#include <string>
#include <string_view>

namespace velumbra::platform {

// Characters the code page cannot represent become its default character ('?').
std::string Utf8ToAnsi(std::string_view utf8);

// Bytes that are not valid in the code page become U+FFFD.
std::string AnsiToUtf8(std::string_view ansi);

}  // namespace velumbra::platform
