// Linux: clients that trickle their request heads, in numbers past what a select()-bound server
// holds, neither keep a normal request waiting nor stay connected for ever.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "server/http_server.h"
#include "tests/unit/http_test_client.h"

namespace velumbra {
namespace {

constexpr int kSlowClients = 1500;

// A loopback connection that sends the start of a head and then nothing more.
int OpenSlowClient(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const std::string start = "GET /Velumbra/1/slow.html HTTP/1.1\r\nHost: localhost\r\n";
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      send(fd, start.data(), start.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(start.size())) {
    close(fd);
    return -1;
  }
  return fd;
}

// True once the server has ended the connection (end of stream or reset).
bool WaitForServerToEnd(int fd, std::chrono::seconds limit) {
  pollfd entry{fd, POLLIN, 0};
  if (poll(&entry, 1, static_cast<int>(limit.count() * 1000)) <= 0) return false;
  char byte = 0;
  return recv(fd, &byte, 1, 0) <= 0;
}

TEST(HttpServerSlowClientsTest, TricklingHeadsHoldUpNoOneAndAreEndedInTime) {
  rlimit files{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &files), 0);
  if (files.rlim_max < kSlowClients + 300)
    GTEST_SKIP() << "the hard limit of open files is below " << kSlowClients + 300;
  auto server = CreateHttpServer();
  server->Start("http://127.0.0.1/Velumbra/1/", 0, [](const HttpRequest&) {
    HttpReply reply;
    reply.status = 204;
    return reply;
  });

  std::vector<int> slow;
  for (int i = 0; i < kSlowClients; ++i) {
    const int fd = OpenSlowClient(server->Port());
    if (fd >= 0) slow.push_back(fd);
  }
  EXPECT_EQ(slow.size(), static_cast<std::size_t>(kSlowClients));

  // A normal request is answered while every slow head is still pending.
  EXPECT_EQ(testing::FetchFromLoopback(server->Port(), "/Velumbra/1/x", "localhost").status, 204);

  // The slow heads are cut off at their deadline instead of the idle time-out or never; the
  // limit leaves room for a busy machine.
  int ended = 0;
  for (const int fd : slow)
    if (WaitForServerToEnd(fd, std::chrono::seconds(30))) ++ended;
  EXPECT_EQ(ended, kSlowClients);
  for (const int fd : slow) close(fd);
  EXPECT_EQ(testing::FetchFromLoopback(server->Port(), "/Velumbra/1/x", "localhost").status, 204);
}

}  // namespace
}  // namespace velumbra
