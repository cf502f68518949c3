// The running process seen from the portable code: its executable and environment.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace velumbra::platform {

// Full path of the running executable, UTF-8.
std::string ExecutablePath();

// The variable's value, UTF-8; nullopt when it is not set.
std::optional<std::string> GetEnvironmentVariableUtf8(std::string_view name);

// Root of the per-user application data: "APPDATA". On Linux, where that variable is
// usually not set, $XDG_DATA_HOME and then ~/.local/share stand in for it.
std::string AppDataRoot();

}  // namespace velumbra::platform
