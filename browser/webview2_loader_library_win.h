// The WebView2 loader library the browser controls start the engine through. It is loaded
// from the engine folder's loader file at the first activation, so a vendor's compatible
// loader placed there serves as well as ours.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "browser/webview2_interfaces_win.h"

namespace velumbra::webview2 {

class LoaderLibrary {
 public:
  // Loads the library and takes its four entry points. Raises std::runtime_error with the
  // system's message for the failure, ": " and the path.
  explicit LoaderLibrary(const std::string& path);
  ~LoaderLibrary();
  LoaderLibrary(const LoaderLibrary&) = delete;
  LoaderLibrary& operator=(const LoaderLibrary&) = delete;

  // The installed runtime's version as the loader reports it; nothing when there is none.
  std::optional<std::string> AvailableBrowserVersion() const;

  // Raises kRuntimeRequiredMessage when no runtime, or one older than kMinimumRuntimeVersion,
  // is installed. The loader itself compares the versions.
  void RequireSupportedRuntime() const;

  // Starts the environment on the installed runtime with this profile folder.
  HRESULT CreateEnvironment(
      const std::string& user_data_folder, ICoreWebView2EnvironmentOptions* options,
      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) const;

  // The loader's own version comparison: negative, zero or positive; nothing when it refuses.
  std::optional<int> CompareVersions(const std::string& first, const std::string& second) const;

 private:
  HMODULE module_ = nullptr;
  CreateEnvironmentWithOptionsFunction create_environment_with_options_ = nullptr;
  CreateEnvironmentFunction create_environment_ = nullptr;
  GetAvailableBrowserVersionStringFunction get_available_browser_version_ = nullptr;
  CompareBrowserVersionsFunction compare_browser_versions_ = nullptr;
};

// The process's loader, loaded from `path` (the start-up values' engine_loader_path) on first
// use and kept for the life of the process. A failed load raises and is tried again at the
// next call.
const LoaderLibrary& ProcessLoaderLibrary(const std::string& path);

}  // namespace velumbra::webview2
