#include "browser/webview2_loader/runtime_registration_win.h"

#include <windows.h>

#include <string>

#include "platform/process_env.h"
#include "platform/win_text.h"

namespace velumbra::webview2 {

namespace {

std::optional<std::string> ReadText(HKEY key, std::string_view name) {
  DWORD number = 0;
  DWORD number_size = sizeof(number);
  const std::wstring wide_name = platform::Utf8ToWide(name);
  // Policies may hold a number where a text is expected (ReleaseChannelPreference).
  if (::RegGetValueW(key, nullptr, wide_name.c_str(), RRF_RT_REG_DWORD, nullptr, &number,
                     &number_size) == ERROR_SUCCESS) {
    return std::to_string(number);
  }
  DWORD size = 0;
  if (::RegGetValueW(key, nullptr, wide_name.c_str(), RRF_RT_REG_SZ, nullptr, nullptr, &size) !=
      ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
  if (::RegGetValueW(key, nullptr, wide_name.c_str(), RRF_RT_REG_SZ, nullptr, value.data(),
                     &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  value.resize(wcsnlen(value.c_str(), value.size()));
  return platform::WideToUtf8(value);
}

}  // namespace

std::optional<RegistrationValues> ReadRegistration(ReleaseChannel channel,
                                                   RegistrationScope scope) {
  // The installer writes the machine-wide key into the 32-bit view (WOW6432Node on 64-bit
  // Windows); the per-user key is the same in both views.
  const HKEY root = scope == RegistrationScope::Machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  const REGSAM view = scope == RegistrationScope::Machine ? KEY_WOW64_32KEY : 0;
  HKEY key = nullptr;
  const std::wstring path = platform::Utf8ToWide(ClientKeyOf(channel));
  if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  RegistrationValues values{ReadText(key, kVersionValueName), ReadText(key, kLocationValueName)};
  ::RegCloseKey(key);
  return values;
}

std::optional<InstalledRuntime> FindRegisteredRuntime(bool preview_channels_first) {
  return FindInstalledRuntime(ReadRegistration, preview_channels_first);
}

OverrideReaders SystemOverrideReaders() {
  OverrideReaders readers;
  readers.environment = platform::GetEnvironmentVariableUtf8;
  readers.policy = [](PolicyRoot root, std::string_view policy,
                      std::string_view value_name) -> std::optional<std::string> {
    const std::wstring path =
        platform::Utf8ToWide(std::string(kPolicyKey) + "\\" + std::string(policy));
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root == PolicyRoot::Machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER,
                        path.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
      return std::nullopt;
    }
    auto value = ReadText(key, value_name);
    ::RegCloseKey(key);
    return value;
  };
  return readers;
}

std::string OwnExecutableName() {
  const std::string path = platform::ExecutablePath();
  const auto separator = path.find_last_of("\\/");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

const char* LoaderArchitecture() { return sizeof(void*) == 8 ? "x64" : "x86"; }

}  // namespace velumbra::webview2
