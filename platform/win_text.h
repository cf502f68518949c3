// UTF-8 <-> UTF-16 at the Win32 boundary, and the system's text for an error code.
// Included only by *_win.cpp files.
#pragma once

#include <string>
#include <string_view>

namespace velumbra::platform {

std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);
std::string SystemErrorText(unsigned long error_code);

}  // namespace velumbra::platform
