// winsock2 before windows.h.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <stdexcept>

#include "tests/unit/http_test_client.h"

namespace velumbra::testing {

std::string ExchangeWithLoopback(std::uint16_t port, const std::string& request_text) {
  // Winsock is started once per process, on the first call, through a function-local static. A
  // failed start is remembered, so every later call throws as well.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) throw std::runtime_error("WSAStartup");
  const SOCKET socket_handle = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (socket_handle == INVALID_SOCKET) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // As on Linux, a refused connection returns an empty string.
  if (connect(socket_handle, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    closesocket(socket_handle);
    return "";
  }
  send(socket_handle, request_text.data(), static_cast<int>(request_text.size()), 0);
  std::string received;
  char buffer[64 * 1024];
  for (;;) {
    // No receive timeout is set here, so the loop ends only when the reply is complete or the
    // server closes or resets the connection.
    const int got = recv(socket_handle, buffer, sizeof buffer, 0);
    if (got <= 0) break;  // closed or reset
    received.append(buffer, static_cast<std::size_t>(got));
    if (RawReplyIsComplete(received)) break;
  }
  closesocket(socket_handle);
  return received;
}

std::uint16_t ServerTestPort() { return 80; }

// Wine's ntdll exports wine_get_version and a native Windows ntdll does not, so finding that
// export tells the two apart.
bool RunningUnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

}  // namespace velumbra::testing
