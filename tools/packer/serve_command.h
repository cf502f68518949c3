// velumbra-pack serve: serves a packaged executable's content on the shell's own local server,
// so the content can be looked at in any browser and reached by tests without a window.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "server/http_exchange.h"

namespace velumbra::packer {

// Makes the request handler that answers for the package at `app_path`.
using RequestHandlerFactory = std::function<RequestHandlers(const std::string& app_path)>;

struct ServeRequest {
  std::string app_path;
  std::optional<std::uint16_t> port;  // default: the package's own stable port
};

// The shell's own request handler for the package at `app_path`: its payload is copied to the
// content archive of the package's per-installation folder, as the shell does at start.
// `whole_entry` picks the plain mode that reads the directory and the whole entry per request.
RequestHandlers PackagedContentHandlers(const std::string& app_path, bool whole_entry);

// Starts the server, prints the start page URL to `out`, calls `wait_until_stopped` and stops.
// Throws PackError when the server does not start.
void ServePackage(const ServeRequest& request, const RequestHandlerFactory& make_handler,
                  std::ostream& out, const std::function<void()>& wait_until_stopped);

}  // namespace velumbra::packer
