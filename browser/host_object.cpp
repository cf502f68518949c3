#include "browser/host_object.h"

#include <algorithm>

#include "payload/ascii_text.h"

namespace velumbra {

const std::vector<HostMethod>& HostMethods() {
  static const std::vector<HostMethod> methods = {{"CloseProgram", 201, 0},
                                                  {"PowerOff", 202, 0},
                                                  {"LogOff", 203, 0},
                                                  {"Reboot", 204, 0},
                                                  {"ChangeSkin", 205, 1}};
  return methods;
}

std::optional<HostMethod> FindHostMethod(std::string_view name) {
  const auto& methods = HostMethods();
  const auto found = std::find_if(methods.begin(), methods.end(),
                                  [&](const HostMethod& method) { return method.name == name; });
  if (found == methods.end()) return std::nullopt;
  return *found;
}

std::string OriginOfUrl(std::string_view url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return {};
  const auto authority_start = scheme_end + 3;
  auto authority_end = url.find_first_of("/?#", authority_start);
  if (authority_end == std::string_view::npos) authority_end = url.size();
  std::string_view authority = url.substr(authority_start, authority_end - authority_start);
  // Credentials are not part of the origin.
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority = authority.substr(at + 1);
  }
  if (authority.empty()) return {};
  const std::string scheme = ToLowerAscii(url.substr(0, scheme_end));
  std::string host = ToLowerAscii(authority);
  // Browsers leave the scheme's default port out of an origin.
  const std::string default_port = scheme == "http" ? ":80" : scheme == "https" ? ":443" : "";
  if (!default_port.empty() && host.size() > default_port.size() && host.ends_with(default_port)) {
    host.resize(host.size() - default_port.size());
  }
  return scheme + "://" + host;
}

std::string TrustedHostOrigin(const std::string& start_url) { return OriginOfUrl(start_url); }

std::optional<std::string> LandingOutsideTrustedOrigin(const std::string& start_url,
                                                       const std::string& landed_url) {
  const std::string trusted = TrustedHostOrigin(start_url);
  const std::string landed = OriginOfUrl(landed_url);
  if (landed == trusted) return std::nullopt;
  return "The start address " + start_url + " led to " + landed_url +
         ": the host object answers only pages of " + (trusted.empty() ? "no origin" : trusted);
}

TmyAutomation::TmyAutomation(HostActions actions, std::string trusted_origin)
    : actions_(std::move(actions)), trusted_origin_(std::move(trusted_origin)) {}

bool TmyAutomation::Admits(const HostCaller& caller) const {
  return !trusted_origin_.empty() && caller.top_level_document && caller.origin == trusted_origin_;
}

HostCallResult TmyAutomation::Invoke(std::string_view method,
                                     const std::vector<std::string>& arguments,
                                     const HostCaller& caller) const {
  if (!Admits(caller)) return {false, "Access denied"};
  const auto found = FindHostMethod(method);
  if (!found) return {false, "Unknown name"};
  if (arguments.size() != found->parameter_count) return {false, "Invalid number of parameters"};
  switch (found->dispatch_id) {
    case 201:
      CloseProgram();
      break;
    case 202:
      PowerOff();
      break;
    case 203:
      LogOff();
      break;
    case 204:
      Reboot();
      break;
    default:
      ChangeSkin(arguments.front());
      break;
  }
  return {true, {}};
}

void TmyAutomation::CloseProgram() const {
  if (actions_.terminate_application) actions_.terminate_application();
}

// The shutdown requests succeed as calls whatever the system made of them.
void TmyAutomation::PowerOff() const {
  if (actions_.power_off) actions_.power_off();
}

void TmyAutomation::LogOff() const {
  if (actions_.log_off) actions_.log_off();
}

void TmyAutomation::Reboot() const {
  if (actions_.reboot) actions_.reboot();
}

void TmyAutomation::ChangeSkin(const std::string& /*name*/) const {}

}  // namespace velumbra
