#include "browser/webview2_loader_overrides.h"

#include <utility>

namespace velumbra::webview2 {

namespace {

std::optional<std::string> NonEmpty(std::optional<std::string> value) {
  if (value && value->empty()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> FindOverride(const OverridableSetting& setting,
                                        std::string_view executable_name,
                                        const OverrideReaders& read) {
  if (read.environment) {
    if (auto value = NonEmpty(read.environment(setting.environment_variable))) return value;
  }
  if (!read.policy) return std::nullopt;
  for (PolicyRoot root : kPolicySearchOrder) {
    if (!executable_name.empty()) {
      if (auto value = NonEmpty(read.policy(root, setting.policy, executable_name))) return value;
    }
    if (auto value = NonEmpty(read.policy(root, setting.policy, "*"))) return value;
  }
  return std::nullopt;
}

LoaderSettings ApplyOverrides(LoaderSettings caller, std::string_view executable_name,
                              const OverrideReaders& read) {
  LoaderSettings settings = std::move(caller);
  if (auto folder = FindOverride(kBrowserExecutableFolderSetting, executable_name, read)) {
    settings.browser_executable_folder = std::move(*folder);
  }
  if (auto folder = FindOverride(kUserDataFolderSetting, executable_name, read)) {
    settings.user_data_folder = std::move(*folder);
  }
  if (auto arguments = FindOverride(kAdditionalBrowserArgumentsSetting, executable_name, read)) {
    if (!settings.additional_browser_arguments.empty()) {
      settings.additional_browser_arguments += ' ';
    }
    settings.additional_browser_arguments += *arguments;
  }
  if (auto preference = FindOverride(kReleaseChannelPreferenceSetting, executable_name, read)) {
    settings.preview_channels_first = *preference == "1";
  }
  return settings;
}

}  // namespace velumbra::webview2
