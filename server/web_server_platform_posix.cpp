// Linux: the server binds 127.0.0.1 on a port of the application's own, so there is nothing to
// reserve and no rights to raise; starting only depends on the server itself.
#include "server/local_port.h"
#include "server/web_server_platform.h"

namespace velumbra {

WebServerPlatform SystemWebServerPlatform() {
  return {CreateHttpServer(), [](const std::string&) {}, [] { return false; }, "127.0.0.1",
          [](const std::string&, const std::string&) { return false; }};
}

std::uint16_t ShellServerPort(const std::string& executable_path) {
  return PreferredLocalPort(executable_path);
}

}  // namespace velumbra
