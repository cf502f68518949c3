// What the WebView2 loader starts the engine with. The caller's values (the arguments of
// CreateCoreWebView2EnvironmentWithOptions and its options) may be overridden, for every
// program on the machine or for one executable, by environment variables and by policies
// under kPolicyKey. For each setting a non-empty environment variable wins; then the
// machine's policy, then the user's; within one of them the value named after the executable
// (for example "app.exe"), then the one named "*". The folders replace the caller's; the
// additional browser arguments are appended to the options'; a release channel preference of
// "1" searches the preview channels first. The registry and the environment are read by the
// loader; this decides what their values mean.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velumbra::webview2 {

inline constexpr std::string_view kPolicyKey = "Software\\Policies\\Microsoft\\Edge\\WebView2";

// An overridable setting: its environment variable and its policy key under kPolicyKey.
struct OverridableSetting {
  std::string_view environment_variable;
  std::string_view policy;
};

inline constexpr OverridableSetting kBrowserExecutableFolderSetting = {
    "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER", "BrowserExecutableFolder"};
inline constexpr OverridableSetting kUserDataFolderSetting = {"WEBVIEW2_USER_DATA_FOLDER",
                                                              "UserDataFolder"};
inline constexpr OverridableSetting kAdditionalBrowserArgumentsSetting = {
    "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "AdditionalBrowserArguments"};
inline constexpr OverridableSetting kReleaseChannelPreferenceSetting = {
    "WEBVIEW2_RELEASE_CHANNEL_PREFERENCE", "ReleaseChannelPreference"};

// Policies of the machine (HKEY_LOCAL_MACHINE) come before the user's (HKEY_CURRENT_USER).
enum class PolicyRoot { Machine, User };
inline constexpr std::array<PolicyRoot, 2> kPolicySearchOrder = {PolicyRoot::Machine,
                                                                 PolicyRoot::User};

struct OverrideReaders {
  // An environment variable of the process; nothing when unset.
  std::function<std::optional<std::string>(std::string_view name)> environment;
  // The value `value_name` of the policy key `policy` (under kPolicyKey) in `root`; nothing
  // when the key or the value does not exist.
  std::function<std::optional<std::string>(PolicyRoot root, std::string_view policy,
                                           std::string_view value_name)>
      policy;
};

// The override of one setting for the executable named `executable_name`; nothing when no
// variable or policy sets one (empty values set nothing).
std::optional<std::string> FindOverride(const OverridableSetting& setting,
                                        std::string_view executable_name,
                                        const OverrideReaders& read);

struct LoaderSettings {
  std::string browser_executable_folder;  // empty: an installed runtime
  std::string user_data_folder;
  std::string additional_browser_arguments;
  bool preview_channels_first = false;

  bool operator==(const LoaderSettings&) const = default;
};

// The caller's settings with every override applied.
LoaderSettings ApplyOverrides(LoaderSettings caller, std::string_view executable_name,
                              const OverrideReaders& read);

}  // namespace velumbra::webview2
