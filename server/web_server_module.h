// TDataModule_WebServer: owns the local HTTP server, its per-run base URL and the URL
// reservation that lets a process without administrator rights listen under it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "server/http_exchange.h"
#include "server/http_server.h"
#include "server/web_server_platform.h"

namespace velumbra {

// "http://+:" + port + "/Velumbra/"
std::string ReservationPrefix(std::uint16_t port);
// "http://" + host + ":" + port + "/Velumbra/" + segment + "/"
std::string ServerBaseUrl(const std::string& host, std::uint16_t port, const std::string& segment);
// "http://localhost:" + port + "/Velumbra/" + segment + "/index.html"
std::string StartPageUrl(std::uint16_t port, const std::string& segment);

inline constexpr const char* kPortSetupFailedText = "端口设置失败！";

class TDataModule_WebServer {
 public:
  explicit TDataModule_WebServer(RequestHandlers handlers,
                                 WebServerPlatform platform = SystemWebServerPlatform());
  ~TDataModule_WebServer();  // stops the server; the reservation stays
  TDataModule_WebServer(const TDataModule_WebServer&) = delete;
  TDataModule_WebServer& operator=(const TDataModule_WebServer&) = delete;

  // Starts (or restarts) the server under a fresh RunSegment. False with the reason in
  // `errmsg` when it is not listening; on true `errmsg` is left as passed.
  bool StartWebServer(std::string& errmsg, std::uint16_t Port);
  void StopWebServer();

  bool IsListening() const;
  // The port served on: the one asked for, or on Linux the next free one after it.
  std::uint16_t ServedPort() const;
  std::string BaseUrl() const;       // empty before the first start
  std::string StartPageUrl() const;  // what the browser opens

  // Runs `file` with administrator rights through the platform; true when the system accepted.
  bool RunElevated(const std::string& file, const std::string& parameters);

 private:
  bool ReserveUrlPrefix(std::uint16_t port);
  bool HasFullToken();

  RequestHandlers handlers_;
  WebServerPlatform platform_;
  std::string base_url_;
};

}  // namespace velumbra
