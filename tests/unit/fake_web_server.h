// A web-server platform for tests: records what the module asks of it, can refuse to start.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/web_server_module.h"

namespace velumbra::testing {

// Records what the module asks of the server; can refuse to start.
struct ServerLog {
  std::vector<std::string> started_urls;
  int stops = 0;
  std::string start_error;  // not empty: Start throws this
  // Notes "server started" and "server stopped" where the order of steps is followed.
  std::function<void(const std::string& event)> journal;
};

class FakeServer final : public HttpServer {
 public:
  explicit FakeServer(ServerLog& log, std::uint16_t moved_port = 0)
      : log_(log), moved_port_(moved_port) {}
  void Start(const std::string& base_url, std::uint16_t port, RequestHandlers) override {
    if (!log_.start_error.empty()) throw std::runtime_error(log_.start_error);
    log_.started_urls.push_back(base_url);
    if (log_.journal) log_.journal("server started");
    port_ = moved_port_ ? moved_port_ : port;
    running_ = true;
  }
  void Stop() override {
    ++log_.stops;
    if (log_.journal) log_.journal("server stopped");
    running_ = false;
  }
  bool IsRunning() const override { return running_; }
  std::uint16_t Port() const override { return port_; }

 private:
  ServerLog& log_;
  std::uint16_t moved_port_;
  std::uint16_t port_ = 0;
  bool running_ = false;
};

struct ReservationLog {
  std::vector<std::string> prefixes;
  std::string error;                       // not empty: the reservation throws this
  std::vector<std::string> elevated_runs;  // files asked to run elevated
  bool elevation_accepted = false;
};

inline WebServerPlatform FakePlatform(ServerLog& server, ReservationLog& reservation,
                                      bool full_token, std::uint16_t moved_port = 0) {
  return {std::make_unique<FakeServer>(server, moved_port),
          [&reservation](const std::string& prefix) {
            reservation.prefixes.push_back(prefix);
            if (!reservation.error.empty()) throw std::runtime_error(reservation.error);
          },
          [full_token] { return full_token; }, "+",
          [&reservation](const std::string& file, const std::string&) {
            reservation.elevated_runs.push_back(file);
            return reservation.elevation_accepted;
          }};
}

}  // namespace velumbra::testing
