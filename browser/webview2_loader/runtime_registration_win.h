// The Evergreen runtime's registration and the loader's overrides as the registry and the
// environment hold them.
#pragma once

#include <optional>
#include <string>

#include "browser/webview2_loader_overrides.h"
#include "browser/webview2_runtime_search.h"

namespace velumbra::webview2 {

std::optional<RegistrationValues> ReadRegistration(ReleaseChannel channel, RegistrationScope scope);

// The installed runtime the loader starts, if any.
std::optional<InstalledRuntime> FindRegisteredRuntime(bool preview_channels_first);

// The process's environment variables and the policies in the registry.
OverrideReaders SystemOverrideReaders();

// The file name of the process's executable, as policies name it ("app.exe").
std::string OwnExecutableName();

// The engine library folder name of this loader's own architecture.
const char* LoaderArchitecture();

}  // namespace velumbra::webview2
