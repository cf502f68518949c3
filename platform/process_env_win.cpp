#include <windows.h>

#include <string>

#include "platform/process_env.h"
#include "platform/win_text.h"

namespace velumbra::platform {

std::string ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      return WideToUtf8(path);
    }
    path.resize(path.size() * 2);
  }
}

std::optional<std::string> GetEnvironmentVariableUtf8(std::string_view name) {
  const std::wstring wide_name = Utf8ToWide(name);
  const DWORD needed = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::wstring value(needed, L'\0');
  const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), needed);
  value.resize(length);
  return WideToUtf8(value);
}

std::string AppDataRoot() { return GetEnvironmentVariableUtf8("APPDATA").value_or(""); }

}  // namespace velumbra::platform
