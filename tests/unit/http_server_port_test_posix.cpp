// Linux: the server moves to the next free port when another program holds the preferred one.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "server/http_server.h"
#include "server/local_port.h"
#include "tests/unit/http_test_client.h"

namespace velumbra {
namespace {

// Holds a loopback listening socket on the first free port of the dynamic range from `from`.
class PortHolder {
 public:
  explicit PortHolder(std::uint16_t from) {
    for (std::uint16_t port = from; fd_ < 0 && port < kLastDynamicPort; ++port) {
      const int fd = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_port = htons(port);
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
          listen(fd, 1) == 0) {
        fd_ = fd;
        port_ = port;
      } else {
        close(fd);
      }
    }
  }
  ~PortHolder() {
    if (fd_ >= 0) close(fd_);
  }
  std::uint16_t port() const { return port_; }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

TEST(HttpServerPortTest, MovesToTheNextFreePortWhenThePreferredIsTaken) {
  const PortHolder taken(PreferredLocalPort("/opt/velumbra/port-test"));
  ASSERT_NE(taken.port(), 0);
  auto server = CreateHttpServer();
  server->Start("http://127.0.0.1/Velumbra/1/", taken.port(), [](const HttpRequest&) {
    HttpReply reply;
    reply.status = 204;
    return reply;
  });

  EXPECT_NE(server->Port(), taken.port());
  EXPECT_GT(server->Port(), taken.port());
  EXPECT_EQ(testing::FetchFromLoopback(server->Port(), "/Velumbra/1/x", "localhost").status, 204);
}

}  // namespace
}  // namespace velumbra
