// Versions of the WebView2 runtime as its registration and its loader write them
// ("111.0.1661.44", a channel build adds its name: "112.0.1722.7 beta"), and the oldest
// runtime the shell runs on. Shared by the shell and the loader library.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace velumbra::webview2 {

struct BrowserVersion {
  std::array<std::uint32_t, 4> parts{};

  auto operator<=>(const BrowserVersion&) const = default;
};

// Four decimal numbers separated by dots, optionally followed by a space and a channel name.
// Anything else (missing or extra numbers, signs, numbers beyond 32 bits) is not a version.
std::optional<BrowserVersion> ParseBrowserVersion(std::string_view text);

// Negative, zero or positive as `first` is older than, equal to or newer than `second`;
// the channel name plays no part. Nothing when either text is not a version.
std::optional<int> CompareBrowserVersionTexts(std::string_view first, std::string_view second);

inline constexpr std::string_view kMinimumRuntimeVersion = "111.0.1661.44";
inline constexpr std::string_view kRuntimeRequiredMessage =
    "WebView2 Runtime 111.0.1661.44 or higher is required";

// True for a version at least kMinimumRuntimeVersion; false for older ones and for text that
// is not a version.
bool MeetsMinimumRuntimeVersion(std::string_view installed_version);

}  // namespace velumbra::webview2
