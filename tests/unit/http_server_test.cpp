// The target's real HTTP server on loopback, driven by a small socket client.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server/http_server.h"
#include "server/web_server_module.h"
#include "server/web_server_platform.h"
#include "tests/unit/http_test_client.h"

namespace velumbra {
namespace {

using testing::FetchFromLoopback;
using testing::RawHttpReply;

// Produces `length` bytes of a position-dependent pattern, in pieces, optionally throwing once
// `fail_at` bytes have gone out.
class PatternBody final : public ReplyBody {
 public:
  PatternBody(std::uint64_t length, std::uint64_t fail_at) : length_(length), fail_at_(fail_at) {}

  std::size_t Read(void* buffer, std::size_t size) override {
    if (position_ >= fail_at_) throw std::runtime_error("damaged entry");
    const auto count = static_cast<std::size_t>(
        std::min<std::uint64_t>({size, length_ - position_, fail_at_ - position_}));
    auto* bytes = static_cast<char*>(buffer);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = PatternByte(position_ + i);
    position_ += count;
    return count;
  }

  static char PatternByte(std::uint64_t position) {
    return static_cast<char>((position * 7 + position / 251) & 0xFF);
  }

 private:
  std::uint64_t length_;
  std::uint64_t fail_at_;
  std::uint64_t position_ = 0;
};

HttpReply PatternReply(std::uint64_t length, std::uint64_t fail_at = UINT64_MAX) {
  HttpReply reply;
  reply.content_type = "application/octet-stream";
  reply.content_length = length;
  reply.body = std::make_unique<PatternBody>(length, fail_at);
  return reply;
}

bool MatchesPattern(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if (bytes[i] != PatternBody::PatternByte(i)) return false;
  return true;
}

class HttpServerTest : public ::testing::Test {
 protected:
  static constexpr const char* kBasePath = "/Velumbra/20240102030405006/";

  void StartWith(RequestHandlers handler) {
    const std::string base_url = "http://" + SystemWebServerPlatform().served_host + ":" +
                                 std::to_string(testing::ServerTestPort()) + kBasePath;
    server_->Start(base_url, testing::ServerTestPort(), std::move(handler));
  }

  RawHttpReply Fetch(const std::string& target, const std::string& range = "") {
    return FetchFromLoopback(server_->Port(), target, Host(), range);
  }

  std::string Host() const { return "localhost:" + std::to_string(server_->Port()); }

  std::unique_ptr<HttpServer> server_ = CreateHttpServer();
};

TEST_F(HttpServerTest, PassesTheDecodedRequestAndSendsTheReply) {
  std::mutex lock;
  HttpRequest seen;
  StartWith([&](const HttpRequest& request) {
    std::lock_guard<std::mutex> guard(lock);
    seen = request;
    HttpReply reply = PatternReply(1000);
    reply.status = 206;
    reply.content_type = "text/css";
    reply.headers = {{"Accept-Ranges", "bytes"}, {"Content-Range", "bytes 0-999/5000"}};
    return reply;
  });
  ASSERT_TRUE(server_->IsRunning());

  const RawHttpReply reply =
      Fetch(std::string(kBasePath) + "css/my%20site.css?v=3&x=%41", "bytes=0-999");

  EXPECT_EQ(reply.status, 206);
  EXPECT_EQ(reply.headers.at("content-type"), "text/css");
  EXPECT_EQ(reply.headers.at("accept-ranges"), "bytes");
  EXPECT_EQ(reply.headers.at("content-range"), "bytes 0-999/5000");
  EXPECT_TRUE(reply.complete);
  EXPECT_TRUE(MatchesPattern(reply.body));
  std::lock_guard<std::mutex> guard(lock);
  EXPECT_EQ(seen.method, "GET");
  EXPECT_EQ(seen.path, std::string(kBasePath) + "css/my site.css");
  EXPECT_EQ(seen.range, "bytes=0-999");
  EXPECT_EQ(seen.host, Host());
  EXPECT_EQ(seen.peer_address, "127.0.0.1");
}

TEST_F(HttpServerTest, StreamsABodyOfSeveralMebibytes) {
  if (testing::RunningUnderWine())
    GTEST_SKIP() << "wine 8.0's httpapi has no HttpSendResponseEntityBody (an unimplemented stub "
                    "that aborts the process) and ignores HTTP_SEND_RESPONSE_FLAG_MORE_DATA";
  constexpr std::uint64_t kLength = 5 * 1024 * 1024 + 123;
  StartWith([&](const HttpRequest&) { return PatternReply(kLength); });

  const RawHttpReply reply = Fetch(std::string(kBasePath) + "video.mp4");

  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.headers.at("content-length"), std::to_string(kLength));
  ASSERT_TRUE(reply.complete);
  EXPECT_TRUE(MatchesPattern(reply.body));
}

TEST_F(HttpServerTest, BodyFailingPartWayAbortsTheConnection) {
  if (testing::RunningUnderWine())
    GTEST_SKIP() << "wine 8.0's httpapi has no HttpSendResponseEntityBody (an unimplemented stub "
                    "that aborts the process) and ignores HTTP_SEND_RESPONSE_FLAG_MORE_DATA";
  constexpr std::uint64_t kLength = 3 * 1024 * 1024;
  StartWith([&](const HttpRequest&) { return PatternReply(kLength, 1024 * 1024 + 5); });

  const RawHttpReply reply = Fetch(std::string(kBasePath) + "broken.bin");

  EXPECT_FALSE(reply.complete);
  EXPECT_LT(reply.body.size(), kLength);
  EXPECT_TRUE(MatchesPattern(reply.body));
}

TEST_F(HttpServerTest, PathsOutsideTheBaseAreNotFoundWithoutTheHandler) {
  if (testing::RunningUnderWine())
    GTEST_SKIP() << "wine 8.0's http.sys leaves a request for an unregistered URL unanswered "
                    "(real http.sys replies 404 itself)";
  std::atomic<int> calls{0};
  StartWith([&](const HttpRequest&) {
    ++calls;
    return PatternReply(10);
  });
  for (const std::string target :
       {"/", "/index.html", "/Velumbra/", "/Velumbra/1/index.html", "/Velumbra/20240102030405006",
        "/velumbra/20240102030405006/a"}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(Fetch(target).status, 404);
  }
  EXPECT_EQ(calls.load(), 0);
  EXPECT_EQ(Fetch(std::string(kBasePath) + "a").status, 200);
  EXPECT_EQ(calls.load(), 1);
}

TEST_F(HttpServerTest, HandlerFailureIsAnInternalServerError) {
  StartWith([](const HttpRequest&) -> HttpReply { throw std::runtime_error("no entry x"); });

  const RawHttpReply reply = Fetch(std::string(kBasePath) + "x");

  EXPECT_EQ(reply.status, 500);
  EXPECT_EQ(reply.headers.at("content-type"), "text/plain; charset=utf-8");
  EXPECT_NE(reply.body.find("no entry x"), std::string::npos);
  EXPECT_TRUE(server_->IsRunning());
  EXPECT_EQ(Fetch(std::string(kBasePath) + "x").status, 500);  // still answering
}

// The status of a raw reply, 0 when none arrived.
int StatusOf(const std::string& raw) {
  if (raw.rfind("HTTP/1.", 0) != 0 || raw.size() < 12) return 0;
  return std::atoi(raw.substr(9, 3).c_str());
}

TEST_F(HttpServerTest, NulsAndRepeatedHostsAreBadRequestsThatNeverReachTheHandler) {
  if (testing::RunningUnderWine())
    GTEST_SKIP() << "under wine 8.0's httpapi these raw heads get no answer and the exchange "
                    "does not end (real http.sys refuses them itself)";
  using namespace std::string_literals;
  std::atomic<int> calls{0};
  StartWith([&](const HttpRequest&) {
    ++calls;
    return PatternReply(10);
  });
  const std::string base = kBasePath;
  const std::string host = "Host: " + Host() + "\r\n";
  const std::string end = "Connection: close\r\n\r\n";
  const std::string requests[] = {
      "GET " + base + "index.html%00.png HTTP/1.1\r\n" + host + end,
      "GET " + base + "index.html%00 HTTP/1.1\r\n" + host + end,
      "GET " + base + "index.html\0.png HTTP/1.1\r\n"s + host + end,
      "GET " + base + "index.html HTTP/1.1\r\n" + host + "Host: evil.example\r\n" + end,
      "GET " + base + "index.html HTTP/1.1\r\n" + host + "X-Note: a\0b\r\n"s + end,
      "GET " + base + "index.html HTTP/1.1\r\nHost: localhost\0.evil\r\n"s + end,
  };
  for (const std::string& request : requests) {
    SCOPED_TRACE(request);
    EXPECT_EQ(StatusOf(testing::ExchangeWithLoopback(server_->Port(), request)), 400);
  }
  EXPECT_EQ(calls.load(), 0);
  EXPECT_EQ(Fetch(base + "index.html").status, 200);
}

TEST_F(HttpServerTest, MethodsBodiesAndTargetHostsAreDecidedFromTheHead) {
  if (testing::RunningUnderWine())
    GTEST_SKIP() << "under wine 8.0's httpapi this exchange does not end (seen as a hang of the "
                    "test program); the decisions themselves are ReplyForTest's, run there too";
  std::mutex lock;
  std::vector<std::string> hosts_seen;
  StartWith([&](const HttpRequest& request) {
    const std::lock_guard guard(lock);
    hosts_seen.push_back(request.host);
    return PatternReply(10);
  });
  const std::string base = kBasePath;
  const std::string host = "Host: " + Host() + "\r\n";
  const std::string end = "Connection: close\r\n\r\n";
  struct Case {
    std::string request;
    int status;
  };
  const Case cases[] = {
      {"GET " + base + "a.css HTTP/1.1\r\n" + host + end, 200},
      {"POST " + base + "a.css HTTP/1.1\r\n" + host + "Content-Length: 0\r\n" + end, 405},
      {"DELETE " + base + "a.css HTTP/1.1\r\n" + host + end, 405},
      {"OPTIONS " + base + "a.css HTTP/1.1\r\n" + host + end, 405},
      {"get " + base + "a.css HTTP/1.1\r\n" + host + end, 405},
      {"POST " + base + "a.css HTTP/1.1\r\n" + host + "Content-Length: 100000000\r\n" + end, 405},
      {"GET " + base + "a.css HTTP/1.1\r\n" + host + "Content-Length: 5\r\n" + end, 413},
      {"GET http://evil.example" + base + "a.css HTTP/1.1\r\n" + host + end, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    const std::string reply = testing::ExchangeWithLoopback(server_->Port(), c.request);
    EXPECT_EQ(StatusOf(reply), c.status);
    const bool allows = reply.find("Allow: GET, HEAD\r\n") != std::string::npos;
    EXPECT_EQ(allows, c.status == 405);
  }
  const std::lock_guard guard(lock);
  // Only the two GETs without a body reached the handler; the absolute-form target's host
  // is the one it sees.
  EXPECT_EQ(hosts_seen, (std::vector<std::string>{Host(), "evil.example"}));
}

// The type is not marked "nosniff": a classic script at a path without a known extension runs.
TEST_F(HttpServerTest, RepliesMayNotBeEmbeddedByOtherSitesAndLeaveSniffingToTheEngine) {
  StartWith([](const HttpRequest&) { return PatternReply(10); });
  std::vector<std::string> targets = {std::string(kBasePath) + "a.js"};
  // Wine's http.sys leaves a request outside the registered URLs unanswered (real http.sys
  // answers 404 itself), so there only the served path is asked.
  if (!testing::RunningUnderWine()) targets.push_back("/elsewhere");
  for (const std::string& target : targets) {
    SCOPED_TRACE(target);
    const RawHttpReply reply = Fetch(target);
    EXPECT_EQ(reply.headers.at("cross-origin-resource-policy"), "same-origin");
    EXPECT_EQ(reply.headers.count("x-content-type-options"), 0u);
  }
}

TEST_F(HttpServerTest, ImmediateRepliesNeedNoFullHandler) {
  std::atomic<int> full_calls{0};
  StartWith(RequestHandlers(
      [&](const HttpRequest&) {
        ++full_calls;
        return PatternReply(300);
      },
      [](const HttpRequest& request) -> std::optional<HttpReply> {
        if (!request.path.ends_with("cached.js")) return std::nullopt;
        HttpReply reply = PatternReply(20);
        reply.content_type = "text/javascript";
        return reply;
      }));

  const RawHttpReply cached = Fetch(std::string(kBasePath) + "cached.js");
  EXPECT_EQ(cached.status, 200);
  EXPECT_EQ(cached.headers.at("content-type"), "text/javascript");
  EXPECT_EQ(cached.body.size(), 20u);
  EXPECT_EQ(cached.headers.at("cross-origin-resource-policy"), "same-origin");
  EXPECT_EQ(full_calls.load(), 0);

  const RawHttpReply other = Fetch(std::string(kBasePath) + "other.js");
  EXPECT_EQ(other.body.size(), 300u);
  EXPECT_TRUE(MatchesPattern(other.body));
  EXPECT_EQ(full_calls.load(), 1);
}

TEST_F(HttpServerTest, AnswersRequestsSideBySide) {
  // Workers each serve the connections they accepted, so a handler that waits holds up its own
  // worker only: with more clients than workers, at least two run at once.
  constexpr int kClients = 8;
  std::mutex lock;
  std::condition_variable changed;
  int in_flight = 0;
  int most_in_flight = 0;
  StartWith([&](const HttpRequest&) {
    std::unique_lock<std::mutex> guard(lock);
    most_in_flight = std::max(most_in_flight, ++in_flight);
    changed.notify_all();
    // Held until a second request is inside the handler; the bound only keeps a server that
    // answers one request at a time from hanging the test.
    changed.wait_for(guard, std::chrono::seconds(5), [&] { return most_in_flight >= 2; });
    --in_flight;
    return PatternReply(100);
  });

  std::vector<RawHttpReply> replies(kClients);
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i)
    clients.emplace_back([&, i] { replies[i] = Fetch(std::string(kBasePath) + "page.html"); });
  for (std::thread& client : clients) client.join();

  EXPECT_GE(most_in_flight, 2);
  for (const RawHttpReply& reply : replies) EXPECT_EQ(reply.status, 200);
}

TEST_F(HttpServerTest, StopsAndStartsAgain) {
  StartWith([](const HttpRequest&) { return PatternReply(10); });
  EXPECT_EQ(Fetch(std::string(kBasePath) + "a").status, 200);
  const std::uint16_t port = server_->Port();

  server_->Stop();
  EXPECT_FALSE(server_->IsRunning());
  // Nothing listens any more (Linux), or http.sys answers for no one (Windows).
  EXPECT_NE(FetchFromLoopback(port, std::string(kBasePath) + "a", Host()).status, 200);

  StartWith([](const HttpRequest&) { return PatternReply(20); });
  ASSERT_TRUE(server_->IsRunning());
  const RawHttpReply reply = Fetch(std::string(kBasePath) + "a");
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body.size(), 20u);
}

}  // namespace
}  // namespace velumbra
