// UTF-8 text <-> std::filesystem::path without going through the ANSI code page
// (on Windows a path built from a narrow string would be read as ANSI).
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace velumbra::platform {

inline std::filesystem::path PathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string PathToUtf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace velumbra::platform
