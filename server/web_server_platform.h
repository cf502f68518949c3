// What the web-server module needs from the system besides the server itself: the http.sys URL
// reservation, the token test, the host word of the base URL and the elevated restart. One
// implementation per target (web_server_platform_win.cpp, web_server_platform_posix.cpp);
// tests replace them (tests/unit/fake_web_server.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/http_server.h"

namespace velumbra {

struct WebServerPlatform {
  std::unique_ptr<HttpServer> server;
  // Reserves a URL prefix for Everyone ("D:(A;;GX;;;WD)"), so any later process may register
  // URLs under it without administrator rights. Throws std::runtime_error with
  // "HTTP Server API Error.\r\n" and the system's text when the HTTP Server API fails. Linux
  // needs no reservation: the server there listens on a loopback port of its own.
  std::function<void(const std::string& prefix)> reserve_url_for_everyone;
  // True when the process's token is not a filtered one (elevation type default or full).
  // Linux answers false, which makes the module skip the reservation as a limited Windows
  // token does.
  std::function<bool()> has_full_token;
  // Host word of the base URL: http.sys's strong wildcard "+" or a loopback address.
  std::string served_host;
  // Asks the system shell to run `file` with the verb "runas" and `parameters`, no working
  // folder, normal show state. True when the shell accepted (result code above 32). Linux has
  // no such verb: always false there.
  std::function<bool(const std::string& file, const std::string& parameters)> run_elevated;
};

WebServerPlatform SystemWebServerPlatform();

// The port the shell at `executable_path` starts its server on: 80 with http.sys on Windows,
// where every application shares it under its own URL; on Linux the application's own port
// (see local_port.h), since a loopback socket cannot be shared.
std::uint16_t ShellServerPort(const std::string& executable_path);

}  // namespace velumbra
