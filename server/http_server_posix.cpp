// Linux: libmicrohttpd on 127.0.0.1, a few threads watching all connections (epoll), as an
// event-driven server does. They answer at once what memory alone answers (cached entries,
// refusals); a request that may wait (the disk, a range decrypted from a distant checkpoint)
// suspends its connection and is answered on a pool thread of its own, and so are the pieces
// of bodies that are not in memory. So nothing that waits holds up another connection.
// Keep-alive; connections, the memory each may hold, the time to send a request and the
// threads that may wait are all bounded, so slow, stalled or vanished clients cannot starve the
// others. No request body is ever read: a request is answered from its head, and one that
// announces a body is refused and its connection closed (request_admission.h).
#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "platform/free_memory.h"
#include "server/growing_thread_pool_posix.h"
#include "server/http_server.h"
#include "server/local_port.h"
#include "server/mhd_streamed_body_posix.h"
#include "server/reply_for.h"
#include "server/request_target.h"

namespace velumbra {
namespace {

// Every client of the loopback server is 127.0.0.1, the browser's own connections included, so
// a limit per client address would be one limit for all: the bound is on connections overall.
constexpr unsigned kConnectionLimit = 2048;
constexpr std::size_t kThreadStackSize = std::size_t{512} << 10;
// Threads watching the connections: a few are enough, since none of them ever waits.
constexpr unsigned kMostWatchers = 4;
// Threads for work that may wait. Work beyond them waits in the pool's queue, where one target
// never holds more than half of them (growing_thread_pool_posix.h).
constexpr std::size_t kMostPoolThreads = 32;
// Memory freed by a burst goes back to the system once the pool has had nothing to do for this
// long.
constexpr auto kPoolSettleTime = std::chrono::milliseconds(500);
constexpr std::size_t kConnectionMemory = std::size_t{32} << 10;  // request head and send buffer
constexpr unsigned kIdleTimeoutSeconds = 60;
// A whole request must arrive within this time from the opening of the connection or the end
// of the previous reply; loopback clients send it at once. Bodies are never taken, so the head
// is the request; a connection whose request announced a body keeps its deadline until it is
// closed after the refusal.
constexpr auto kHeadDeadline = std::chrono::seconds(10);
constexpr int kPortsToTry = 64;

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

// The whole value, NULs included, so the portable side sees them.
std::string HeaderValue(MHD_Connection* connection, const char* name) {
  const char* value = nullptr;
  std::size_t length = 0;
  if (MHD_lookup_connection_value_n(connection, MHD_HEADER_KIND, name, std::strlen(name), &value,
                                    &length) != MHD_YES ||
      value == nullptr)
    return "";
  return std::string(value, length);
}

struct BodyFraming {
  std::vector<std::string> content_lengths;
  bool transfer_encoding = false;
};

MHD_Result CollectFraming(void* cls, MHD_ValueKind, const char* key, std::size_t, const char* value,
                          std::size_t value_size) {
  auto* framing = static_cast<BodyFraming*>(cls);
  if (strcasecmp(key, MHD_HTTP_HEADER_CONTENT_LENGTH) == 0)
    framing->content_lengths.emplace_back(value ? std::string(value, value_size) : "");
  else if (strcasecmp(key, MHD_HTTP_HEADER_TRANSFER_ENCODING) == 0)
    framing->transfer_encoding = true;
  return MHD_YES;
}

BodyFraming FramingOf(MHD_Connection* connection) {
  BodyFraming framing;
  MHD_get_connection_values_n(connection, MHD_HEADER_KIND, CollectFraming, &framing);
  return framing;
}

bool AnnouncesBody(MHD_Connection* connection) {
  const BodyFraming framing = FramingOf(connection);
  return framing.transfer_encoding || !framing.content_lengths.empty();
}

// Whether the client has closed its side or the connection broke: nobody reads a reply any
// more. A suspended connection is not watched by libmicrohttpd, so the work asks the socket.
bool PeerHasGone(int fd) {
  pollfd watched{fd, POLLRDHUP, 0};
  return poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

// libmicrohttpd parses the head in place and hands over C strings, so a NUL cuts a path or a
// header value short without a trace in what it reports. The head's bytes are all still in
// its buffer, though: every byte that none of the reported strings covers must be one of the
// separators the parser replaced or skipped. Anything else is text hidden behind a NUL.
class HeadCheck {
 public:
  HeadCheck(const char* head, std::size_t size) : head_(head), covered_(size, false) {}

  void Cover(const char* text, std::size_t length) {
    if (!text || text < head_ || text >= head_ + covered_.size()) return;
    const auto from = static_cast<std::size_t>(text - head_);
    const std::size_t to = std::min(covered_.size(), from + length);
    std::fill(covered_.begin() + static_cast<std::ptrdiff_t>(from),
              covered_.begin() + static_cast<std::ptrdiff_t>(to), true);
  }

  bool HidesText() const {
    for (std::size_t i = 0; i < covered_.size(); ++i) {
      if (covered_[i]) continue;
      const char c = head_[i];
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0' && c != ':') return true;
    }
    return false;
  }

  int hosts = 0;
  const char* first_argument = nullptr;  // where the query's parsed arguments begin

 private:
  const char* head_;
  std::vector<bool> covered_;
};

MHD_Result CoverHeader(void* cls, MHD_ValueKind, const char* key, std::size_t key_size,
                       const char* value, std::size_t value_size) {
  auto* check = static_cast<HeadCheck*>(cls);
  check->Cover(key, key_size);
  if (value) check->Cover(value, value_size);
  if (strcasecmp(key, MHD_HTTP_HEADER_HOST) == 0) ++check->hosts;
  return MHD_YES;
}

MHD_Result FindFirstArgument(void* cls, MHD_ValueKind, const char* key, std::size_t,
                             const char* value, std::size_t) {
  auto* check = static_cast<HeadCheck*>(cls);
  for (const char* text : {key, value})
    if (text && (!check->first_argument || text < check->first_argument))
      check->first_argument = text;
  return MHD_YES;
}

// A head with a NUL in its request line or a header, or with Host named more than once, cannot
// be passed on as one request.
bool HeadIsMalformed(MHD_Connection* connection, const char* method, const char* url,
                     const char* version) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
  if (!info || !method || !url || !version) return true;
  HeadCheck check(method, info->header_size);
  check.Cover(method, std::strlen(method));
  check.Cover(version, std::strlen(version));
  check.Cover(url, std::strlen(url));
  // The query is unescaped in place, which leaves stale bytes: it counts as covered whole. Its
  // "?" is the separator just before it.
  MHD_get_connection_values_n(connection, MHD_GET_ARGUMENT_KIND, FindFirstArgument, &check);
  if (check.first_argument && check.first_argument < version)
    check.Cover(check.first_argument - 1,
                static_cast<std::size_t>(version - check.first_argument + 1));
  MHD_get_connection_values_n(connection, MHD_HEADER_KIND, CoverHeader, &check);
  return check.hosts > 1 || check.HidesText();
}

// The target is left as sent: PathFromRequestTarget resolves the escapes into a std::string,
// where a "%00" stays a NUL instead of cutting the path short.
std::size_t KeepEscapes(void*, MHD_Connection*, char* text) { return std::strlen(text); }

// Lets the process hold the connections the server admits, each with its socket.
void RaiseOpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  const rlim_t wanted = std::min<rlim_t>(limit.rlim_max, kConnectionLimit + 256);
  if (limit.rlim_cur < wanted) {
    limit.rlim_cur = wanted;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// Ends connections whose request head has not arrived in time. Shutting the socket down wakes
// the connection's own thread, which then closes it as a connection the client ended. Each
// connection has its own deadline, set and cleared per request without a lock; only opening
// and closing a connection take the lock.
class HeadDeadlines {
 public:
  using Clock = std::chrono::steady_clock;

  struct Connection {
    int fd = -1;
    std::atomic<Clock::rep> deadline{0};  // 0: not waiting for a request
    std::atomic<bool> closed{false};      // by libmicrohttpd: fd may belong to another now

    void Waiting() {
      deadline.store((Clock::now() + kHeadDeadline).time_since_epoch().count(),
                     std::memory_order_relaxed);
    }
    void Arrived() { deadline.store(0, std::memory_order_relaxed); }
  };

  HeadDeadlines() : sweeper_([this] { Sweep(); }) {}
  ~HeadDeadlines() {
    {
      const std::lock_guard guard(lock_);
      stopping_ = true;
    }
    changed_.notify_all();
    sweeper_.join();
  }

  // Shared with the work for the connection's requests, which may outlive it.
  std::shared_ptr<Connection> Opened(int fd) {
    auto connection = std::make_shared<Connection>();
    connection->fd = fd;
    connection->Waiting();
    const std::lock_guard guard(lock_);
    connections_.insert(connection.get());
    return connection;
  }
  void Closed(Connection& connection) {
    connection.closed.store(true);
    const std::lock_guard guard(lock_);
    connections_.erase(&connection);
  }

 private:
  void Sweep() {
    std::unique_lock guard(lock_);
    while (!stopping_) {
      changed_.wait_for(guard, std::chrono::milliseconds(500));
      const Clock::rep now = Clock::now().time_since_epoch().count();
      for (Connection* connection : connections_) {
        const Clock::rep deadline = connection->deadline.load(std::memory_order_relaxed);
        if (deadline != 0 && deadline <= now) {
          shutdown(connection->fd, SHUT_RDWR);
          connection->deadline.store(0, std::memory_order_relaxed);
        }
      }
    }
  }

  std::mutex lock_;
  std::condition_variable changed_;
  std::unordered_set<Connection*> connections_;
  bool stopping_ = false;
  std::thread sweeper_;
};

// What the socket context holds for each connection.
using SharedConnection = std::shared_ptr<HeadDeadlines::Connection>;

SharedConnection ConnectionOf(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_SOCKET_CONTEXT);
  return info && info->socket_context ? *static_cast<SharedConnection*>(info->socket_context)
                                      : nullptr;
}

int ConnectionSocket(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
  return info ? info->connect_fd : -1;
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

unsigned WatcherCount() {
  return std::clamp(std::thread::hardware_concurrency(), 1u, kMostWatchers);
}

// A request answered on a pool thread: its reply, made there, is queued once the connection
// has been resumed.
struct DeferredRequest {
  HttpReply reply;
  std::shared_ptr<StreamedBody> streamed;  // the reply's body with its first piece read
};

class MhdHttpServer final : public HttpServer {
 public:
  ~MhdHttpServer() override { Stop(); }

  void Start(const std::string& base_url, std::uint16_t port, RequestHandlers handlers) override {
    Stop();
    base_path_ = BasePathOfUrl(base_url);
    handlers_ = std::move(handlers);
    const int listen_fd = ListenOnFreePort(port);
    port_ = BoundPort(listen_fd);
    RaiseOpenFileLimit();
    deadlines_ = std::make_unique<HeadDeadlines>();
    stopping_ = std::make_shared<std::atomic<bool>>(false);
    pool_ = std::make_unique<GrowingThreadPool>(std::chrono::seconds(30), kThreadStackSize,
                                                kMostPoolThreads, kPoolSettleTime,
                                                &platform::ReturnFreeMemoryToSystem);
    daemon_ = MHD_start_daemon(
        MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr,
        &AccessHandler, this, MHD_OPTION_THREAD_POOL_SIZE, WatcherCount(), MHD_OPTION_LISTEN_SOCKET,
        listen_fd, MHD_OPTION_CONNECTION_LIMIT, kConnectionLimit,
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, kConnectionMemory, MHD_OPTION_CONNECTION_TIMEOUT,
        kIdleTimeoutSeconds, MHD_OPTION_THREAD_STACK_SIZE, kThreadStackSize,
        MHD_OPTION_UNESCAPE_CALLBACK, &KeepEscapes, nullptr, MHD_OPTION_NOTIFY_CONNECTION,
        &OnConnection, this, MHD_OPTION_NOTIFY_COMPLETED, &OnRequestCompleted, this,
        MHD_OPTION_STRICT_FOR_CLIENT, 1, MHD_OPTION_END);
    if (!daemon_) {
      close(listen_fd);
      deadlines_.reset();
      pool_.reset();
      throw std::runtime_error("Could not start the HTTP server on 127.0.0.1 port " +
                               std::to_string(port_));
    }
  }

  void Stop() override {
    if (!daemon_) return;
    // Work under way gives up at its next piece; it and the work still queued resume their
    // connections, and from now on work runs on the watchers, so no connection is left
    // suspended for the daemon's stop.
    stopping_->store(true);
    pool_->Close();
    MHD_stop_daemon(daemon_);  // joins the watchers and closes the listening socket
    daemon_ = nullptr;
    deadlines_.reset();
    pool_.reset();
  }

  bool IsRunning() const override { return daemon_ != nullptr; }
  std::uint16_t Port() const override { return port_; }

 private:
  static MHD_Result AccessHandler(void* cls, MHD_Connection* connection, const char* url,
                                  const char* method, const char* version, const char*,
                                  std::size_t* upload_data_size, void** request_state) {
    auto* server = static_cast<MhdHttpServer*>(cls);
    // First call: the head, which is all the server takes of a request. One that announces a
    // body is answered now, which makes libmicrohttpd close the connection after the reply
    // without reading the body; the others are answered on the next call, right after this
    // one, which keeps their connection alive.
    if (*request_state == nullptr) {
      if (AnnouncesBody(connection))
        return server->Answer(connection, url, method, version, request_state);
      *request_state = &headers_seen;
      if (const SharedConnection state = ConnectionOf(connection)) state->Arrived();
      return MHD_YES;
    }
    if (*upload_data_size != 0) {  // a body after its refusal: never taken
      *upload_data_size = 0;
      return MHD_YES;
    }
    if (*request_state != &headers_seen) {  // back from the pool, with the reply made there
      auto& deferred = *static_cast<DeferredRequest*>(*request_state);
      return server->Queue(connection, deferred.reply, std::move(deferred.streamed));
    }
    return server->Answer(connection, url, method, version, request_state);
  }

  static void OnConnection(void* cls, MHD_Connection* connection, void** socket_context,
                           MHD_ConnectionNotificationCode code) {
    auto* server = static_cast<MhdHttpServer*>(cls);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      const int fd = ConnectionSocket(connection);
      // Pieces go out as soon as they are read instead of waiting for the client's delayed
      // acknowledgement of the previous one.
      const int on = 1;
      setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      *socket_context = new SharedConnection(server->deadlines_->Opened(fd));
    } else if (*socket_context != nullptr) {
      auto* shared = static_cast<SharedConnection*>(*socket_context);
      server->deadlines_->Closed(**shared);
      delete shared;
      *socket_context = nullptr;
    }
  }

  // A request sent to the pool leaves its state here. The next request on a kept-alive
  // connection has its own deadline for its head.
  static void OnRequestCompleted(void*, MHD_Connection* connection, void** request_state,
                                 MHD_RequestTerminationCode code) {
    if (*request_state != nullptr && *request_state != &headers_seen)
      delete static_cast<DeferredRequest*>(*request_state);
    *request_state = nullptr;
    if (code != MHD_REQUEST_TERMINATED_COMPLETED_OK) return;
    if (const SharedConnection state = ConnectionOf(connection)) state->Waiting();
  }

  MHD_Result Answer(MHD_Connection* connection, const char* url, const char* method,
                    const char* version, void** request_state) {
    const SharedConnection state = ConnectionOf(connection);
    HttpRequest request = RequestOf(connection, url, method, version, state);
    if (std::optional<HttpReply> reply =
            ImmediateReplyFor(base_path_, handlers_.immediate, request)) {
      *request_state = &headers_seen;
      // The whole request is in unless a body was announced: that connection keeps its
      // deadline until it is closed after the reply.
      if (state && !reply->close_connection) state->Arrived();
      return Queue(connection, *reply, nullptr);
    }
    if (state) state->Arrived();
    auto* deferred = new DeferredRequest;
    *request_state = deferred;
    MHD_suspend_connection(connection);       // before the pool thread can resume it
    const std::string target = request.path;  // work for one target takes turns beyond its share
    pool_->Run(target, [this, connection, deferred, request = std::move(request)] {
      deferred->reply = ReplyFor(base_path_, handlers_.full, request);
      HttpReply& reply = deferred->reply;
      if (reply.body && reply.content_length > 0 && !reply.body->InMemory()) {
        deferred->streamed = std::make_shared<StreamedBody>(
            std::move(reply.body), reply.content_length, connection, *pool_);
        deferred->streamed->ReadFirstPiece();
      }
      MHD_resume_connection(connection);  // libmicrohttpd asks AccessHandler again
    });
    return MHD_YES;
  }

  HttpRequest RequestOf(MHD_Connection* connection, const char* url, const char* method,
                        const char* version, const SharedConnection& state) const {
    HttpRequest request;
    request.method = method ? method : "";
    request.path = PathFromRequestTarget(url ? url : "");
    request.malformed_head = HeadIsMalformed(connection, method, url, version);
    request.range = HeaderValue(connection, MHD_HTTP_HEADER_RANGE);
    request.host = HostOfRequest(url ? url : "", HeaderValue(connection, MHD_HTTP_HEADER_HOST));
    request.peer_address = PeerAddress(connection);
    BodyFraming framing = FramingOf(connection);
    request.content_lengths = std::move(framing.content_lengths);
    request.transfer_encoding = framing.transfer_encoding;
    // Asked on a pool thread while the connection is suspended, so it is still open unless
    // the server is stopping.
    request.still_wanted = [state, stopping = stopping_] {
      return !stopping->load() && (!state || (!state->closed.load() && !PeerHasGone(state->fd)));
    };
    return request;
  }

  MHD_Result Queue(MHD_Connection* connection, HttpReply& reply,
                   std::shared_ptr<StreamedBody> streamed) {
    MHD_Response* response = ResponseFromReply(reply, std::move(streamed), connection, *pool_);
    if (!response) return MHD_NO;
    if (reply.close_connection)
      MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued =
        MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
    MHD_destroy_response(response);
    return queued;
  }

  // Marks a request whose head has been seen and which has not been sent to the pool.
  static inline int headers_seen = 0;

  MHD_Daemon* daemon_ = nullptr;
  std::unique_ptr<HeadDeadlines> deadlines_;
  std::unique_ptr<GrowingThreadPool> pool_;
  std::shared_ptr<std::atomic<bool>> stopping_;  // shared with requests' still_wanted
  std::string base_path_;
  RequestHandlers handlers_{RequestHandlerFunction{}};
  std::uint16_t port_ = 0;
};

}  // namespace

std::unique_ptr<HttpServer> CreateHttpServer() { return std::make_unique<MhdHttpServer>(); }

}  // namespace velumbra
