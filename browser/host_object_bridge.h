// The page side of the host object where the engine has no host-object bridge of its own:
// a stub in the page's world that defines chrome.webview.hostObjects.Demo (promises) and
// chrome.webview.hostObjects.sync.Demo, and a relay in an isolated script world, the only
// world that can reach the shell's message handler. The relay, not the page, reports the
// calling document's origin and whether it is the top-level document.
#pragma once

#include <string>

namespace velumbra {

inline constexpr const char* kHostBridgeWorldName = "velumbra-host";
inline constexpr const char* kHostBridgeHandlerName = "velumbraHost";

// Script for the page's own world, defining the object named `object_name`.
std::string HostObjectPageScript(const std::string& object_name);

// Script for the isolated world: forwards calls to the message handler and the answers back.
std::string HostObjectRelayScript();

}  // namespace velumbra
