// The Evergreen runtime's registration as the registry holds it.
#pragma once

#include <optional>

#include "browser/webview2_runtime_search.h"

namespace velumbra::webview2 {

std::optional<RegistrationValues> ReadRegistration(RegistrationScope scope);

// The installed runtime the loader starts, if any.
std::optional<InstalledRuntime> FindRegisteredRuntime();

// The engine library folder name of this loader's own architecture.
const char* LoaderArchitecture();

}  // namespace velumbra::webview2
