// The object "Demo" that page scripts call: ends the program or shuts the computer down, log
// off or restarts it. Only the top-level document of the packaged application's own origin
// may call it; a site the user navigated to, or a frame from elsewhere, is refused.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "payload/option_set.h"

namespace velumbra {

inline constexpr const char* kHostObjectName = "Demo";

struct HostMethod {
  std::string_view name;
  std::int32_t dispatch_id;
  std::size_t parameter_count;
};

// The methods of the interface, in slot order.
const std::vector<HostMethod>& HostMethods();
std::optional<HostMethod> FindHostMethod(std::string_view name);

// What the methods do to the process and the computer.
struct HostActions {
  std::function<void()> terminate_application;  // takes effect back in the message loop
  std::function<bool()> power_off;
  std::function<bool()> log_off;
  std::function<bool()> reboot;
};

// Who is calling, as the browser layer saw it.
struct HostCaller {
  std::string origin;  // scheme://host[:port] of the calling document
  bool top_level_document = false;
};

struct HostCallResult {
  bool succeeded = false;
  std::string error;  // the text the page's promise is rejected with
};

// The origin (scheme "://" host [":" port], lower-case scheme and host) of an absolute URL;
// empty for text that has no scheme and host.
std::string OriginOfUrl(std::string_view url);

// The origin whose top-level documents may call the object: the start page's.
std::string TrustedHostOrigin(const std::string& start_url);

// A log line when the first page landed on another origin than the start address's (a start
// address in URL mode that redirects elsewhere): the object stays with the start address's
// origin, so the landed page's calls are refused. Nothing when the origins agree.
std::optional<std::string> LandingOutsideTrustedOrigin(const std::string& start_url,
                                                       const std::string& landed_url);

class TmyAutomation {
 public:
  TmyAutomation(HostActions actions, std::string trusted_origin);

  // Whether a call from this document is answered at all; a refused call does nothing.
  bool Admits(const HostCaller& caller) const;

  // Dispatches a call by method name. Arguments arrive as text; their number must match.
  HostCallResult Invoke(std::string_view method, const std::vector<std::string>& arguments,
                        const HostCaller& caller) const;

  void CloseProgram() const;
  void PowerOff() const;
  void LogOff() const;
  void Reboot() const;
  void ChangeSkin(const std::string& name) const;

 private:
  HostActions actions_;
  std::string trusted_origin_;
};

}  // namespace velumbra
