#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/process_env.h"

namespace velumbra::platform {

std::string ExecutablePath() {
  std::string path(4096, '\0');
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < path.size()) {
      path.resize(static_cast<std::size_t>(length));
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::optional<std::string> GetEnvironmentVariableUtf8(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string AppDataRoot() {
  if (auto appdata = GetEnvironmentVariableUtf8("APPDATA"); appdata && !appdata->empty()) {
    return *appdata;
  }
  // XDG rules: a relative XDG_DATA_HOME is invalid and ignored.
  if (auto xdg = GetEnvironmentVariableUtf8("XDG_DATA_HOME"); xdg && xdg->starts_with('/')) {
    return *xdg;
  }
  std::string home = GetEnvironmentVariableUtf8("HOME").value_or("");
  if (home.empty()) {
    if (const passwd* user = ::getpwuid(::getuid()); user != nullptr && user->pw_dir != nullptr) {
      home = user->pw_dir;
    }
  }
  return home + "/.local/share";
}

}  // namespace velumbra::platform
