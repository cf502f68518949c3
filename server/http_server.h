// The loopback HTTP server of the running shell. One implementation per target:
// http_server_win.cpp (Windows HTTP Server API, http.sys) and http_server_posix.cpp
// (libmicrohttpd on 127.0.0.1). Requests are answered on the server's own worker threads.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "server/http_exchange.h"

namespace velumbra {

class HttpServer {
 public:
  virtual ~HttpServer() = default;  // stops serving

  // Starts serving requests for URLs under `base_url` (e.g. "http://+:80/Velumbra/<run>/").
  // Throws std::runtime_error with the system's message when it cannot.
  virtual void Start(const std::string& base_url, std::uint16_t port,
                     RequestHandlers handlers) = 0;
  virtual void Stop() = 0;
  virtual bool IsRunning() const = 0;
  // The port actually listened on (Linux may move off the preferred one).
  virtual std::uint16_t Port() const = 0;
};

std::unique_ptr<HttpServer> CreateHttpServer();

}  // namespace velumbra
