// Windows command lines: one argument quoted the way CommandLineToArgvW reads it back.
#pragma once

#include <string>

namespace velumbra::platform {

std::wstring QuoteArgument(const std::wstring& argument);

}  // namespace velumbra::platform
