// Finding the installed Evergreen WebView2 runtime. Its installer registers it under the
// client key below, for the whole machine or for the current user, with the values "pv"
// (the version; missing, empty or 0.0.0.0 when it is not installed) and "location" (the
// folder that holds one sub-folder per installed version); the preview channels of the
// browser register themselves the same way under their own keys. The first usable
// registration wins: channel by channel (the runtime first, or the preview channels first
// when preferred), the machine-wide one before the user's. The registry itself is read by the
// caller; this decides what the values mean.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace velumbra::webview2 {

// The runtime's client GUID in the updater's registration.
inline constexpr std::string_view kEvergreenClientKey =
    "Software\\Microsoft\\EdgeUpdate\\Clients\\{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}";
inline constexpr std::string_view kVersionValueName = "pv";
inline constexpr std::string_view kLocationValueName = "location";

// The machine-wide key is read in the 32-bit view of the registry: on 64-bit Windows that is
// the WOW6432Node copy, on 32-bit Windows the key itself, as the installer writes them.
enum class RegistrationScope { Machine, User };

inline constexpr std::array<RegistrationScope, 2> kRegistrationSearchOrder = {
    RegistrationScope::Machine, RegistrationScope::User};

// The runtime itself, then the browser's preview channels from most to least stable.
enum class ReleaseChannel { Stable, Beta, Dev, Canary };
std::string_view ClientKeyOf(ReleaseChannel channel);
std::array<ReleaseChannel, 4> ChannelSearchOrder(bool preview_channels_first);

struct RegistrationValues {
  std::optional<std::string> version;   // "pv"
  std::optional<std::string> location;  // "location"
};

struct InstalledRuntime {
  RegistrationScope scope = RegistrationScope::Machine;
  std::string version;
  // location + "\" + version: the folder of this runtime version.
  std::string folder;
  ReleaseChannel channel = ReleaseChannel::Stable;

  bool operator==(const InstalledRuntime&) const = default;
};

// Reads the client key's values in one scope; nothing when the key does not exist.
using RegistrationReader = std::function<std::optional<RegistrationValues>(RegistrationScope)>;
using ChannelRegistrationReader =
    std::function<std::optional<RegistrationValues>(ReleaseChannel, RegistrationScope)>;

// The runtime's first usable registration in kRegistrationSearchOrder; registrations without
// a version, with 0.0.0.0 or text that is not a version, or without a location are skipped.
std::optional<InstalledRuntime> FindInstalledRuntime(const RegistrationReader& read);

// The same over every channel, in ChannelSearchOrder.
std::optional<InstalledRuntime> FindInstalledRuntime(const ChannelRegistrationReader& read,
                                                     bool preview_channels_first);

// The runtime's engine library inside its version folder, for the loader's architecture
// ("x86", "x64" or "arm64"), and the entry point the loader starts it through.
inline constexpr std::string_view kEngineLibraryName = "EmbeddedBrowserWebView.dll";
inline constexpr std::string_view kEngineEntryPoint = "CreateWebViewEnvironmentWithOptionsInternal";
std::string EngineLibraryPath(std::string_view runtime_folder, std::string_view architecture);

}  // namespace velumbra::webview2
