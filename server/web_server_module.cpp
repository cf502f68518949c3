#include "server/web_server_module.h"

#include <exception>
#include <utility>

#include "server/run_segment.h"

namespace velumbra {
namespace {

constexpr const char* kProductPathWord = "/Velumbra/";

}  // namespace

std::string ReservationPrefix(std::uint16_t port) {
  return "http://+:" + std::to_string(port) + kProductPathWord;
}

std::string ServerBaseUrl(const std::string& host, std::uint16_t port, const std::string& segment) {
  return "http://" + host + ":" + std::to_string(port) + kProductPathWord + segment + "/";
}

std::string StartPageUrl(std::uint16_t port, const std::string& segment) {
  return "http://localhost:" + std::to_string(port) + kProductPathWord + segment + "/index.html";
}

TDataModule_WebServer::TDataModule_WebServer(RequestHandlers handlers, WebServerPlatform platform)
    : handlers_(std::move(handlers)), platform_(std::move(platform)) {}

TDataModule_WebServer::~TDataModule_WebServer() { StopWebServer(); }

bool TDataModule_WebServer::StartWebServer(std::string& errmsg, std::uint16_t Port) {
  StopWebServer();
  // With a limited token no reservation is tried: it could only fail.
  if (HasFullToken() && !ReserveUrlPrefix(Port)) {
    errmsg = kPortSetupFailedText;
    return false;
  }
  try {
    MakeRunSegment();
    base_url_ = ServerBaseUrl(platform_.served_host, Port, RunSegment());
    platform_.server->Start(base_url_, Port, handlers_);
    // Linux may have moved to another port: the URLs name the one actually served.
    base_url_ = ServerBaseUrl(platform_.served_host, ServedPort(), RunSegment());
    return true;
  } catch (const std::exception& error) {
    platform_.server->Stop();
    errmsg = error.what();
    return false;
  }
}

void TDataModule_WebServer::StopWebServer() {
  if (platform_.server && platform_.server->IsRunning()) platform_.server->Stop();
}

bool TDataModule_WebServer::IsListening() const {
  return platform_.server && platform_.server->IsRunning();
}

std::uint16_t TDataModule_WebServer::ServedPort() const { return platform_.server->Port(); }

std::string TDataModule_WebServer::BaseUrl() const { return base_url_; }

std::string TDataModule_WebServer::StartPageUrl() const {
  return velumbra::StartPageUrl(ServedPort(), RunSegment());
}

bool TDataModule_WebServer::RunElevated(const std::string& file, const std::string& parameters) {
  return platform_.run_elevated && platform_.run_elevated(file, parameters);
}

bool TDataModule_WebServer::ReserveUrlPrefix(std::uint16_t port) {
  try {
    platform_.reserve_url_for_everyone(ReservationPrefix(port));
    return true;
  } catch (const std::exception& error) {
    // Any HTTP Server API failure (among them "already reserved" and "access denied") leaves
    // the registration to decide; only other failures count as a failed reservation.
    return std::string(error.what()).find("HTTP Server API Error") != std::string::npos;
  }
}

bool TDataModule_WebServer::HasFullToken() {
  try {
    return platform_.has_full_token();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace velumbra
