#include "browser/webview2_loader_library_win.h"

#include <objbase.h>

#include <memory>
#include <stdexcept>

#include "browser/webview2_runtime_version.h"
#include "platform/win_text.h"

namespace velumbra::webview2 {

namespace {

[[noreturn]] void RaiseLoadFailure(DWORD error, const std::string& path) {
  throw std::runtime_error(platform::SystemErrorText(error) + ": " + path);
}

template <typename Function>
Function EntryPoint(HMODULE module, const char* name, const std::string& path) {
  FARPROC address = ::GetProcAddress(module, name);
  if (address == nullptr) {
    const DWORD error = ::GetLastError();
    ::FreeLibrary(module);
    RaiseLoadFailure(error, path);
  }
  return reinterpret_cast<Function>(reinterpret_cast<void*>(address));
}

}  // namespace

LoaderLibrary::LoaderLibrary(const std::string& path) {
  module_ = ::LoadLibraryW(platform::Utf8ToWide(path).c_str());
  if (module_ == nullptr) RaiseLoadFailure(::GetLastError(), path);
  create_environment_with_options_ = EntryPoint<CreateEnvironmentWithOptionsFunction>(
      module_, "CreateCoreWebView2EnvironmentWithOptions", path);
  create_environment_ =
      EntryPoint<CreateEnvironmentFunction>(module_, "CreateCoreWebView2Environment", path);
  get_available_browser_version_ = EntryPoint<GetAvailableBrowserVersionStringFunction>(
      module_, "GetAvailableCoreWebView2BrowserVersionString", path);
  compare_browser_versions_ =
      EntryPoint<CompareBrowserVersionsFunction>(module_, "CompareBrowserVersions", path);
}

LoaderLibrary::~LoaderLibrary() { ::FreeLibrary(module_); }

std::optional<std::string> LoaderLibrary::AvailableBrowserVersion() const {
  LPWSTR version = nullptr;
  const HRESULT result = get_available_browser_version_(nullptr, &version);
  std::optional<std::string> text;
  if (SUCCEEDED(result) && version != nullptr) text = platform::WideToUtf8(version);
  ::CoTaskMemFree(version);
  return text;
}

std::optional<int> LoaderLibrary::CompareVersions(const std::string& first,
                                                  const std::string& second) const {
  int order = 0;
  if (FAILED(compare_browser_versions_(platform::Utf8ToWide(first).c_str(),
                                       platform::Utf8ToWide(second).c_str(), &order))) {
    return std::nullopt;
  }
  return order;
}

void LoaderLibrary::RequireSupportedRuntime() const {
  const auto installed = AvailableBrowserVersion();
  const auto order =
      installed ? CompareVersions(*installed, std::string(kMinimumRuntimeVersion)) : std::nullopt;
  if (!order || *order < 0) throw std::runtime_error(std::string(kRuntimeRequiredMessage));
}

HRESULT LoaderLibrary::CreateEnvironment(
    const std::string& user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) const {
  return create_environment_with_options_(nullptr, platform::Utf8ToWide(user_data_folder).c_str(),
                                          options, handler);
}

const LoaderLibrary& ProcessLoaderLibrary(const std::string& path) {
  static std::unique_ptr<LoaderLibrary> library;
  if (!library) library = std::make_unique<LoaderLibrary>(path);
  return *library;
}

}  // namespace velumbra::webview2
