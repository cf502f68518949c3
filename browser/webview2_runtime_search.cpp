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

std::optional<InstalledRuntime> UsableRuntime(RegistrationScope scope,
                                              const RegistrationValues& values) {
  if (!values.version || !values.location || values.location->empty()) return std::nullopt;
  const auto version = ParseBrowserVersion(*values.version);
  if (!version || *version == BrowserVersion{}) return std::nullopt;
  return InstalledRuntime{scope, *values.version,
                          JoinWindowsPath(*values.location, *values.version)};
}

}  // namespace

std::optional<InstalledRuntime> FindInstalledRuntime(const RegistrationReader& read) {
  std::optional<InstalledRuntime> newest;
  for (RegistrationScope scope : kRegistrationSearchOrder) {
    const auto values = read(scope);
    if (!values) continue;
    auto runtime = UsableRuntime(scope, *values);
    if (!runtime) continue;
    // Only a strictly newer version replaces one found earlier in the search order.
    if (!newest || *CompareBrowserVersionTexts(runtime->version, newest->version) > 0) {
      newest = std::move(runtime);
    }
  }
  return newest;
}

std::string EngineLibraryPath(std::string_view runtime_folder, std::string_view architecture) {
  return JoinWindowsPath(
      JoinWindowsPath(JoinWindowsPath(runtime_folder, "EBWebView"), architecture),
      kEngineLibraryName);
}

}  // namespace velumbra::webview2
