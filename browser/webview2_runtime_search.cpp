#include "browser/webview2_runtime_search.h"

#include "browser/webview2_runtime_version.h"

namespace velumbra::webview2 {

namespace {

std::string JoinWindowsPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  path += name;
  return path;
}

std::optional<InstalledRuntime> UsableRuntime(ReleaseChannel channel, RegistrationScope scope,
                                              const RegistrationValues& values) {
  if (!values.version || !values.location || values.location->empty()) return std::nullopt;
  const auto version = ParseBrowserVersion(*values.version);
  if (!version || *version == BrowserVersion{}) return std::nullopt;
  return InstalledRuntime{scope, *values.version,
                          JoinWindowsPath(*values.location, *values.version), channel};
}

}  // namespace

std::string_view ClientKeyOf(ReleaseChannel channel) {
  switch (channel) {
    case ReleaseChannel::Beta:
      return "Software\\Microsoft\\EdgeUpdate\\Clients\\{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}";
    case ReleaseChannel::Dev:
      return "Software\\Microsoft\\EdgeUpdate\\Clients\\{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}";
    case ReleaseChannel::Canary:
      return "Software\\Microsoft\\EdgeUpdate\\Clients\\{65C35B14-6C1D-4122-AC46-7148CC9D6497}";
    case ReleaseChannel::Stable:
      break;
  }
  return kEvergreenClientKey;
}

std::array<ReleaseChannel, 4> ChannelSearchOrder(bool preview_channels_first) {
  if (preview_channels_first) {
    return {ReleaseChannel::Canary, ReleaseChannel::Dev, ReleaseChannel::Beta,
            ReleaseChannel::Stable};
  }
  return {ReleaseChannel::Stable, ReleaseChannel::Beta, ReleaseChannel::Dev,
          ReleaseChannel::Canary};
}

std::optional<InstalledRuntime> FindInstalledRuntime(const ChannelRegistrationReader& read,
                                                     bool preview_channels_first) {
  for (ReleaseChannel channel : ChannelSearchOrder(preview_channels_first)) {
    for (RegistrationScope scope : kRegistrationSearchOrder) {
      const auto values = read(channel, scope);
      if (!values) continue;
      if (auto runtime = UsableRuntime(channel, scope, *values)) return runtime;
    }
  }
  return std::nullopt;
}

std::optional<InstalledRuntime> FindInstalledRuntime(const RegistrationReader& read) {
  std::optional<InstalledRuntime> first;
  // Both are read; the first usable one in the search order counts.
  for (RegistrationScope scope : kRegistrationSearchOrder) {
    const auto values = read(scope);
    if (!values || first) continue;
    first = UsableRuntime(ReleaseChannel::Stable, scope, *values);
  }
  return first;
}

std::string EngineLibraryPath(std::string_view runtime_folder, std::string_view architecture) {
  return JoinWindowsPath(
      JoinWindowsPath(JoinWindowsPath(runtime_folder, "EBWebView"), architecture),
      kEngineLibraryName);
}

}  // namespace velumbra::webview2
