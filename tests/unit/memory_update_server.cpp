#include "tests/unit/memory_update_server.h"

#include <chrono>

#include "tests/unit/test_bytes.h"

namespace velumbra::testing {
namespace {

using platform::HttpOutcome;

// Long enough for a slow machine; only a test that has already gone wrong waits it out.
constexpr std::chrono::seconds kHoldLimit{20};

bool Stopped(const platform::HttpGetLimits& limits) {
  return limits.stop != nullptr && limits.stop->load();
}

}  // namespace

class MemoryUpdateServer::Client final : public platform::HttpClient {
 public:
  explicit Client(MemoryUpdateServer& server) : server_(server) {}
  platform::HttpGetResult Get(const std::string& address, const platform::HttpGetLimits& limits,
                              const platform::HttpBodySink& sink) override {
    return server_.Serve(address, limits, sink);
  }

 private:
  MemoryUpdateServer& server_;
};

void MemoryUpdateServer::Put(const std::string& address, std::string body) {
  const std::lock_guard lock(mutex_);
  bodies_[address] = std::move(body);
}

void MemoryUpdateServer::Remove(const std::string& address) {
  const std::lock_guard lock(mutex_);
  bodies_.erase(address);
}

void MemoryUpdateServer::HoldAfterFirstPiece(const std::string& address) {
  const std::lock_guard lock(mutex_);
  held_address_ = address;
}

void MemoryUpdateServer::Release() {
  {
    const std::lock_guard lock(mutex_);
    held_address_.clear();
  }
  released_.notify_all();
}

int MemoryUpdateServer::Requests(const std::string& address) const {
  const std::lock_guard lock(mutex_);
  const auto found = requests_.find(address);
  return found == requests_.end() ? 0 : found->second;
}

std::string MemoryUpdateServer::UserAgent() const {
  const std::lock_guard lock(mutex_);
  return user_agent_;
}

UpdateTransport MemoryUpdateServer::Transport() {
  return [this](const std::string& user_agent) -> std::unique_ptr<platform::HttpClient> {
    {
      const std::lock_guard lock(mutex_);
      user_agent_ = user_agent;
    }
    return std::make_unique<Client>(*this);
  };
}

platform::HttpGetResult MemoryUpdateServer::Serve(const std::string& address,
                                                  const platform::HttpGetLimits& limits,
                                                  const platform::HttpBodySink& sink) {
  std::string body;
  {
    const std::lock_guard lock(mutex_);
    ++requests_[address];
    const auto found = bodies_.find(address);
    if (found == bodies_.end()) return {HttpOutcome::kHttpError, 404, "not found"};
    body = found->second;
  }
  for (std::size_t at = 0; at < body.size(); at += kPieceSize) {
    if (Stopped(limits)) return {HttpOutcome::kCancelled, 200, "stopped"};
    const std::string piece = body.substr(at, kPieceSize);
    if (at + piece.size() > limits.max_body_bytes) return {HttpOutcome::kTooLarge, 200, ""};
    if (!sink(TextBytes(piece))) return {HttpOutcome::kCancelled, 200, ""};
    if (at == 0) WaitWhileHeld(address, limits);
  }
  return {HttpOutcome::kOk, 200, ""};
}

void MemoryUpdateServer::WaitWhileHeld(const std::string& address,
                                       const platform::HttpGetLimits& limits) {
  std::unique_lock lock(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + kHoldLimit;
  while (held_address_ == address && !Stopped(limits) &&
         std::chrono::steady_clock::now() < deadline) {
    // The stop flag is set without a notification: look again every few milliseconds.
    released_.wait_for(lock, std::chrono::milliseconds(5));
  }
}

}  // namespace velumbra::testing
