#include "browser/webview2_loader/runtime_registration_win.h"

#include <windows.h>

#include <string>

#include "platform/win_text.h"

namespace velumbra::webview2 {

namespace {

std::optional<std::string> ReadText(HKEY key, std::string_view name) {
  const std::wstring wide_name = platform::Utf8ToWide(name);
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

std::optional<RegistrationValues> ReadRegistration(RegistrationScope scope) {
  // The installer writes the machine-wide key into the 32-bit view (WOW6432Node on 64-bit
  // Windows); the per-user key is the same in both views.
  const HKEY root = scope == RegistrationScope::Machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  const REGSAM view = scope == RegistrationScope::Machine ? KEY_WOW64_32KEY : 0;
  HKEY key = nullptr;
  const std::wstring path = platform::Utf8ToWide(kEvergreenClientKey);
  if (::RegOpenKeyExW(root, path.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  RegistrationValues values{ReadText(key, kVersionValueName), ReadText(key, kLocationValueName)};
  ::RegCloseKey(key);
  return values;
}

std::optional<InstalledRuntime> FindRegisteredRuntime() {
  return FindInstalledRuntime(ReadRegistration);
}

const char* LoaderArchitecture() { return sizeof(void*) == 8 ? "x64" : "x86"; }

}  // namespace velumbra::webview2
