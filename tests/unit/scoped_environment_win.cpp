/*
 * Sets or removes a process environment variable through the wide-character Windows API,
 * converting name and value from UTF-8; a null value makes SetEnvironmentVariableW delete the
 * variable.
 */
#include <windows.h>

#include "platform/win_text.h"
#include "tests/unit/scoped_environment.h"

namespace velumbra::testing {

void SetEnvironmentVariableUtf8(const std::string& name, const std::optional<std::string>& value) {
  const std::wstring wide_name = platform::Utf8ToWide(name);
  if (value) {
    ::SetEnvironmentVariableW(wide_name.c_str(), platform::Utf8ToWide(*value).c_str());
  } else {
    ::SetEnvironmentVariableW(wide_name.c_str(), nullptr);
  }
}

}  // namespace velumbra::testing
