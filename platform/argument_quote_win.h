// Windows command lines: one argument quoted the way CommandLineToArgvW reads it back.
#pragma once

#include <string>
#include <vector>

namespace velumbra::platform {

std::wstring QuoteArgument(const std::wstring& argument);

// The whole command line: the program, then each argument, every one quoted as needed.
std::wstring CommandLine(const std::wstring& program, const std::vector<std::string>& arguments);

}  // namespace velumbra::platform
