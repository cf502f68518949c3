#include <windows.h>

#include <filesystem>
#include <stdexcept>

#include "platform/ini_file.h"
#include "platform/utf8_path.h"
#include "platform/win_text.h"

namespace velumbra::platform {

namespace {

// The profile API looks for a bare file name in the Windows folder: always pass a full path.
std::wstring FullPath(const std::string& path) {
  return std::filesystem::absolute(PathFromUtf8(path)).wstring();
}

}  // namespace

std::optional<std::int32_t> ReadIniInteger(const std::string& path, const std::string& section,
                                           const std::string& key) {
  // GetPrivateProfileIntW cannot tell a missing key from its default, so read the text.
  wchar_t value[64] = {};
  const DWORD length =
      ::GetPrivateProfileStringW(Utf8ToWide(section).c_str(), Utf8ToWide(key).c_str(), L"", value,
                                 static_cast<DWORD>(std::size(value)), FullPath(path).c_str());
  // A value that filled the buffer was cut and cannot be an integer in range.
  if (length == 0 || length >= std::size(value) - 1) return std::nullopt;
  return ParseIniInteger(WideToUtf8(std::wstring_view(value, length)));
}

void WriteIniIntegers(const std::string& path, const std::string& section,
                      const std::vector<std::pair<std::string, std::int32_t>>& values) {
  const std::wstring file = FullPath(path);
  const std::wstring wide_section = Utf8ToWide(section);
  for (const auto& [key, value] : values) {
    if (!::WritePrivateProfileStringW(wide_section.c_str(), Utf8ToWide(key).c_str(),
                                      std::to_wstring(value).c_str(), file.c_str())) {
      throw std::runtime_error(SystemErrorText(::GetLastError()));
    }
  }
}

}  // namespace velumbra::platform
