/*
 * Linux side of the loopback test client. ExchangeWithLoopback sends the whole request over one
 * TCP connection to 127.0.0.1. It then gathers the reply until RawReplyIsComplete accepts it or
 * the socket closes, resets or times out. ServerTestPort returns 0, and RunningUnderWine is always
 * false.
 */
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/unit/http_test_client.h"

namespace velumbra::testing {

std::string ExchangeWithLoopback(std::uint16_t port, const std::string& request_text) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A refused connection yields an empty string rather than an exception.
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return "";
  }
  // A server that never answers fails the test instead of hanging it.
  const timeval limit{60, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  // MSG_NOSIGNAL stops a server that has already closed the socket from raising SIGPIPE and ending
  // the test process.
  send(fd, request_text.data(), request_text.size(), MSG_NOSIGNAL);
  std::string received;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0) break;  // closed, reset or timed out
    received.append(buffer, static_cast<std::size_t>(got));
    if (RawReplyIsComplete(received)) break;
  }
  close(fd);
  return received;
}

std::uint16_t ServerTestPort() { return 0; }

bool RunningUnderWine() { return false; }

}  // namespace velumbra::testing
