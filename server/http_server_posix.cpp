// Linux: libmicrohttpd on 127.0.0.1, a pool of worker threads polling with epoll, keep-alive,
// replies streamed from the handler's body in bounded pieces.
#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "server/http_server.h"
#include "server/local_port.h"
#include "server/reply_for.h"
#include "server/request_target.h"

namespace velumbra {
namespace {

constexpr unsigned kWorkerThreads = 4;
constexpr std::size_t kBodyPieceSize = 256 * 1024;  // well under the 1 MiB bound
constexpr unsigned kIdleTimeoutSeconds = 60;
constexpr int kPortsToTry = 64;

// The path part of "http://host:port/path/": what a request's path must begin with.
std::string SystemText(int error_number) { return std::strerror(error_number); }

// A listening loopback socket on `port`, or -1 with errno when the port is taken.
int ListenOnLoopback(std::uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("socket: " + SystemText(errno));
  const int on = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);  // a restart may find TIME_WAITs
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      listen(fd, SOMAXCONN) == 0) {
    return fd;
  }
  const int error = errno;
  close(fd);
  errno = error;
  return -1;
}

// Binds the preferred port or, when another program holds it, the next free one after it.
int ListenOnFreePort(std::uint16_t preferred) {
  std::uint16_t port = preferred;
  for (int attempt = 0; attempt < kPortsToTry; ++attempt) {
    const int fd = ListenOnLoopback(port);
    if (fd >= 0) return fd;
    if (errno != EADDRINUSE || preferred == 0) break;
    port = NextLocalPort(port);
  }
  throw std::runtime_error("Could not listen on 127.0.0.1 port " + std::to_string(preferred) +
                           ": " + SystemText(errno));
}

std::uint16_t BoundPort(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

std::string HeaderValue(MHD_Connection* connection, const char* name) {
  const char* value = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, name);
  return value ? value : "";
}

std::string PeerAddress(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (!info || !info->client_addr) return "";
  char text[NI_MAXHOST] = {};
  const socklen_t length =
      info->client_addr->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
  if (getnameinfo(info->client_addr, length, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0)
    return "";
  return text;
}

// Pulls the handler's body for libmicrohttpd; owns the body until the response is freed.
struct BodySource {
  std::unique_ptr<ReplyBody> body;
  std::uint64_t length = 0;
};

ssize_t ReadBodyPiece(void* cls, std::uint64_t position, char* buffer, std::size_t max) {
  auto* source = static_cast<BodySource*>(cls);
  if (position >= source->length) return MHD_CONTENT_READER_END_OF_STREAM;
  const std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(max, source->length - position));
  try {
    const std::size_t got = source->body->Read(buffer, wanted);
    // A body shorter than announced must not look complete: abort the connection.
    if (got == 0) return MHD_CONTENT_READER_END_WITH_ERROR;
    return static_cast<ssize_t>(got);
  } catch (...) {
    return MHD_CONTENT_READER_END_WITH_ERROR;
  }
}

void FreeBodySource(void* cls) { delete static_cast<BodySource*>(cls); }

MHD_Response* ResponseFromReply(HttpReply& reply) {
  MHD_Response* response = nullptr;
  if (reply.body && reply.content_length > 0) {
    auto* source = new BodySource{std::move(reply.body), reply.content_length};
    // MHD allocates one piece buffer per response: small replies get a small one.
    const auto piece = static_cast<std::size_t>(
        std::clamp<std::uint64_t>(reply.content_length, 4096, kBodyPieceSize));
    response = MHD_create_response_from_callback(reply.content_length, piece, ReadBodyPiece, source,
                                                 FreeBodySource);
    if (!response) delete source;
  } else {
    response = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
  }
  if (!response) return nullptr;
  if (!reply.content_type.empty())
    MHD_add_response_header(response, "Content-Type", reply.content_type.c_str());
  for (const auto& [name, value] : reply.headers)
    MHD_add_response_header(response, name.c_str(), value.c_str());
  return response;
}

class MhdHttpServer final : public HttpServer {
 public:
  ~MhdHttpServer() override { Stop(); }

  void Start(const std::string& base_url, std::uint16_t port,
             RequestHandlerFunction handler) override {
    Stop();
    base_path_ = BasePathOfUrl(base_url);
    handler_ = std::move(handler);
    const int listen_fd = ListenOnFreePort(port);
    port_ = BoundPort(listen_fd);
    daemon_ = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL, 0, nullptr, nullptr,
                               &AccessHandler, this, MHD_OPTION_LISTEN_SOCKET, listen_fd,
                               MHD_OPTION_THREAD_POOL_SIZE, kWorkerThreads,
                               MHD_OPTION_CONNECTION_TIMEOUT, kIdleTimeoutSeconds, MHD_OPTION_END);
    if (!daemon_) {
      close(listen_fd);
      throw std::runtime_error("Could not start the HTTP server on 127.0.0.1 port " +
                               std::to_string(port_));
    }
  }

  void Stop() override {
    if (!daemon_) return;
    MHD_stop_daemon(daemon_);  // joins the workers and closes the listening socket
    daemon_ = nullptr;
  }

  bool IsRunning() const override { return daemon_ != nullptr; }
  std::uint16_t Port() const override { return port_; }

 private:
  static MHD_Result AccessHandler(void* cls, MHD_Connection* connection, const char* url,
                                  const char* method, const char*, const char*,
                                  std::size_t* upload_data_size, void** request_state) {
    // First call: headers only. Request bodies are read and dropped; nothing here takes one.
    static int headers_seen;
    if (*request_state == nullptr) {
      *request_state = &headers_seen;
      return MHD_YES;
    }
    if (*upload_data_size != 0) {
      *upload_data_size = 0;
      return MHD_YES;
    }
    return static_cast<MhdHttpServer*>(cls)->Answer(connection, url, method);
  }

  MHD_Result Answer(MHD_Connection* connection, const char* url, const char* method) {
    HttpRequest request;
    request.method = method ? method : "";
    request.path = url ? url : "";  // already percent-decoded, without the query
    request.range = HeaderValue(connection, MHD_HTTP_HEADER_RANGE);
    request.host = HeaderValue(connection, MHD_HTTP_HEADER_HOST);
    request.peer_address = PeerAddress(connection);
    HttpReply reply = ReplyFor(base_path_, handler_, request);
    MHD_Response* response = ResponseFromReply(reply);
    if (!response) return MHD_NO;
    const MHD_Result queued =
        MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
    MHD_destroy_response(response);
    return queued;
  }

  MHD_Daemon* daemon_ = nullptr;
  std::string base_path_;
  RequestHandlerFunction handler_;
  std::uint16_t port_ = 0;
};

}  // namespace

std::unique_ptr<HttpServer> CreateHttpServer() { return std::make_unique<MhdHttpServer>(); }

}  // namespace velumbra
