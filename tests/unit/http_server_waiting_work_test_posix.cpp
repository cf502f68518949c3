// Linux: the few threads that watch all connections never wait. Bodies whose pieces take long
// to read (a range decrypted from a distant checkpoint) wait on threads of their own, while
// other requests are answered, and the server still stops cleanly while they wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/http_server.h"
#include "tests/unit/http_test_client.h"

namespace velumbra {
namespace {

using testing::FetchFromLoopback;
using testing::RawHttpReply;

constexpr const char* kBaseUrl = "http://127.0.0.1/Velumbra/1/";
constexpr std::uint64_t kFirstPiece = 32 * 1024;
constexpr std::uint64_t kBodyLength = 100 * 1024;
constexpr auto kLimit = std::chrono::seconds(30);  // a bound for a busy machine, never reached

char PatternByte(std::uint64_t position) { return static_cast<char>((position * 13 + 5) & 0xFF); }

// Holds the readers of gated bodies until opened; counts how many wait at once.
class Gate {
 public:
  void Wait() {
    std::unique_lock guard(lock_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait_for(guard, kLimit, [this] { return open_; });
  }
  bool WaitForWaiting(int count) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, kLimit, [&] { return waiting_ >= count; });
  }
  void Open() {
    const std::lock_guard guard(lock_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool open_ = false;
};

// Its first piece comes at once; the rest waits at the gate, as a read from the disk may.
class GatedBody final : public ReplyBody {
 public:
  explicit GatedBody(Gate& gate) : gate_(gate) {}

  std::size_t Read(void* buffer, std::size_t size) override {
    if (position_ >= kFirstPiece && !passed_) {
      gate_.Wait();
      passed_ = true;
    }
    const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(
        size, (position_ < kFirstPiece ? kFirstPiece : kBodyLength) - position_));
    auto* bytes = static_cast<char*>(buffer);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = PatternByte(position_ + i);
    position_ += count;
    return count;
  }

 private:
  Gate& gate_;
  std::uint64_t position_ = 0;
  bool passed_ = false;
};

bool IsWholePattern(const RawHttpReply& reply) {
  if (!reply.complete || reply.body.size() != kBodyLength) return false;
  for (std::size_t i = 0; i < reply.body.size(); ++i)
    if (reply.body[i] != PatternByte(i)) return false;
  return true;
}

// "fast" is a short text; anything else a gated body.
std::unique_ptr<HttpServer> StartGatedServer(Gate& gate) {
  auto server = CreateHttpServer();
  server->Start(kBaseUrl, 0, [&gate](const HttpRequest& request) {
    HttpReply reply;
    if (request.path.ends_with("/fast")) {
      reply.status = 204;
      return reply;
    }
    reply.content_length = kBodyLength;
    reply.body = std::make_unique<GatedBody>(gate);
    return reply;
  });
  return server;
}

// More waiting bodies than the server has watching threads.
constexpr int kWaitingBodies = 12;

TEST(HttpServerWaitingWorkTest, BodiesWaitingForPiecesHoldUpNoOtherRequest) {
  Gate gate;
  auto server = StartGatedServer(gate);
  std::vector<RawHttpReply> replies(kWaitingBodies);
  std::vector<std::thread> clients;
  for (int i = 0; i < kWaitingBodies; ++i)
    clients.emplace_back([&, i] {
      replies[i] = FetchFromLoopback(server->Port(), "/Velumbra/1/slow", "localhost");
    });

  // Every body has sent its first piece and waits for its second, all at once.
  EXPECT_TRUE(gate.WaitForWaiting(kWaitingBodies));
  EXPECT_EQ(FetchFromLoopback(server->Port(), "/Velumbra/1/fast", "localhost").status, 204);

  gate.Open();
  for (std::thread& client : clients) client.join();
  for (const RawHttpReply& reply : replies) EXPECT_TRUE(IsWholePattern(reply));
}

TEST(HttpServerWaitingWorkTest, StopsWhileBodiesWaitForTheirPieces) {
  Gate gate;
  auto server = StartGatedServer(gate);
  std::vector<std::thread> clients;
  for (int i = 0; i < kWaitingBodies; ++i)
    clients.emplace_back(
        [&] { FetchFromLoopback(server->Port(), "/Velumbra/1/slow", "localhost"); });
  ASSERT_TRUE(gate.WaitForWaiting(kWaitingBodies));

  // Stopping waits for the reads under way, which end once the gate opens; their connections
  // are closed after, not left suspended for the daemon's stop.
  std::atomic<bool> stopped{false};
  std::thread stopper([&] {
    server->Stop();
    stopped = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // lets Stop begin first
  gate.Open();
  stopper.join();
  for (std::thread& client : clients) client.join();
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(server->IsRunning());
}

}  // namespace
}  // namespace velumbra
