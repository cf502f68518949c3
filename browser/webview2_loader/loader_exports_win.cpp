// The loader's four entry points. It finds the installed Evergreen runtime through its
// registration and starts the runtime's engine library, which creates the environment.
// The caller's folders and arguments give way to the environment variables and policies
// administrators set (webview2_loader_overrides.h).
// A fixed-version runtime folder (browserExecutableFolder, from the caller, a variable or a
// policy) is refused with ERROR_NOT_SUPPORTED rather than passed over: such a folder carries
// no registration to read its version from, so the minimum version the shell requires could
// not be checked, and the engine entry point's way of starting a fixed runtime is not
// published. Refusing keeps a pinned runtime from silently running on another one.
#include <windows.h>

#include <objbase.h>

#include <cstring>
#include <cwchar>
#include <string>
#include <utility>

#include "browser/webview2_interfaces_win.h"
#include "browser/webview2_loader/runtime_registration_win.h"
#include "browser/webview2_loader_overrides.h"
#include "browser/webview2_runtime_search.h"
#include "browser/webview2_runtime_version.h"
#include "platform/win_text.h"

namespace {

using velumbra::webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
using velumbra::webview2::ICoreWebView2EnvironmentOptions;

// The engine library's entry point: whether to join a running browser process of the same
// profile, which kind of runtime it is (0: installed), the profile folder, the options and
// the caller's completion handler.
using EngineCreateEnvironmentFunction = HRESULT(STDAPICALLTYPE*)(
    BOOL check_running_instance, int runtime_kind, PCWSTR user_data_folder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

constexpr HRESULT kRuntimeNotFound = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
constexpr HRESULT kFixedRuntimeNotSupported = HRESULT_FROM_WIN32(ERROR_NOT_SUPPORTED);

bool IsEmpty(PCWSTR text) { return text == nullptr || *text == L'\0'; }

std::string Utf8(PCWSTR text) {
  return IsEmpty(text) ? std::string() : velumbra::platform::WideToUtf8(text);
}

// The caller's settings with the overrides of this machine, user and executable applied.
velumbra::webview2::LoaderSettings EffectiveSettings(PCWSTR browser_executable_folder,
                                                     PCWSTR user_data_folder,
                                                     const std::string& arguments) {
  velumbra::webview2::LoaderSettings caller;
  caller.browser_executable_folder = Utf8(browser_executable_folder);
  caller.user_data_folder = Utf8(user_data_folder);
  caller.additional_browser_arguments = arguments;
  return velumbra::webview2::ApplyOverrides(std::move(caller),
                                            velumbra::webview2::OwnExecutableName(),
                                            velumbra::webview2::SystemOverrideReaders());
}

std::string OptionsArguments(ICoreWebView2EnvironmentOptions* options) {
  LPWSTR arguments = nullptr;
  if (options == nullptr || FAILED(options->get_AdditionalBrowserArguments(&arguments))) return {};
  std::string text = Utf8(arguments);
  ::CoTaskMemFree(arguments);
  return text;
}

HRESULT LastErrorResult() {
  const DWORD error = ::GetLastError();
  return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

}  // namespace

extern "C" {

HRESULT STDAPICALLTYPE GetAvailableCoreWebView2BrowserVersionString(
    PCWSTR browser_executable_folder, LPWSTR* version_info) {
  if (version_info == nullptr) return E_POINTER;
  *version_info = nullptr;
  const auto settings = EffectiveSettings(browser_executable_folder, nullptr, {});
  if (!settings.browser_executable_folder.empty()) return kFixedRuntimeNotSupported;
  const auto runtime = velumbra::webview2::FindRegisteredRuntime(settings.preview_channels_first);
  if (!runtime) return kRuntimeNotFound;
  const std::wstring version = velumbra::platform::Utf8ToWide(runtime->version);
  const std::size_t bytes = (version.size() + 1) * sizeof(wchar_t);
  auto* copy = static_cast<LPWSTR>(::CoTaskMemAlloc(bytes));
  if (copy == nullptr) return E_OUTOFMEMORY;
  std::memcpy(copy, version.c_str(), bytes);
  *version_info = copy;
  return S_OK;
}

HRESULT STDAPICALLTYPE CompareBrowserVersions(PCWSTR version1, PCWSTR version2, int* result) {
  if (version1 == nullptr || version2 == nullptr || result == nullptr) return E_POINTER;
  const auto order = velumbra::webview2::CompareBrowserVersionTexts(
      velumbra::platform::WideToUtf8(version1), velumbra::platform::WideToUtf8(version2));
  if (!order) return E_INVALIDARG;
  *result = *order < 0 ? -1 : (*order > 0 ? 1 : 0);
  return S_OK;
}

HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR browser_executable_folder, PCWSTR user_data_folder,
    ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  if (handler == nullptr) return E_POINTER;
  const std::string caller_arguments = OptionsArguments(options);
  const auto settings =
      EffectiveSettings(browser_executable_folder, user_data_folder, caller_arguments);
  if (!settings.browser_executable_folder.empty()) return kFixedRuntimeNotSupported;
  const auto runtime = velumbra::webview2::FindRegisteredRuntime(settings.preview_channels_first);
  if (!runtime) return kRuntimeNotFound;
  const std::wstring library_path =
      velumbra::platform::Utf8ToWide(velumbra::webview2::EngineLibraryPath(
          runtime->folder, velumbra::webview2::LoaderArchitecture()));
  // The engine stays loaded for the life of the process: its browser objects live on.
  HMODULE engine = ::LoadLibraryExW(library_path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (engine == nullptr) return LastErrorResult();
  const auto create = reinterpret_cast<EngineCreateEnvironmentFunction>(reinterpret_cast<void*>(
      ::GetProcAddress(engine, std::string(velumbra::webview2::kEngineEntryPoint).c_str())));
  if (create == nullptr) return LastErrorResult();
  // The engine reads the arguments from the options: appended ones go there.
  if (options != nullptr && settings.additional_browser_arguments != caller_arguments) {
    const HRESULT put = options->put_AdditionalBrowserArguments(
        velumbra::platform::Utf8ToWide(settings.additional_browser_arguments).c_str());
    if (FAILED(put)) return put;
  }
  const std::wstring folder = velumbra::platform::Utf8ToWide(settings.user_data_folder);
  return create(TRUE, 0, folder.empty() ? nullptr : folder.c_str(), options, handler);
}

HRESULT STDAPICALLTYPE
CreateCoreWebView2Environment(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  return CreateCoreWebView2EnvironmentWithOptions(nullptr, nullptr, nullptr, handler);
}

}  // extern "C"
