// What a shell session takes from its process and the system: the executable, the options,
// the user's data root, the instance slot, the web server's platform, the autostart store,
// the shutdown family, the restart and a monotonic clock. SystemShellPlatform() is the real
// one; tests give their own, so a session runs without a display, a real server or the
// user's settings.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "payload/development_run.h"
#include "payload/option_set.h"
#include "platform/autostart_store.h"
#include "platform/instance_slot.h"
#include "server/web_server_platform.h"

namespace velumbra {

class ShellPlatform {
 public:
  virtual ~ShellPlatform() = default;

  // The running executable's full path, UTF-8.
  virtual std::string ExecutablePath() = 0;
  // Fills the process's option set from the resource "User_Data" and returns it; in a
  // development run from its options document.
  virtual const OptionSet& LoadOptions() = 0;
  // The development run the command line asks for, when this executable carries no payload.
  virtual std::optional<DevelopmentRun> Development() { return std::nullopt; }
  // "APPDATA" (see platform::AppDataRoot).
  virtual std::string AppDataRoot() = 0;
  virtual std::unique_ptr<platform::InstanceSlot> OpenInstanceSlot(const std::string& name) = 0;

  // The port the local server is started on, and what the server runs on.
  virtual std::uint16_t ServerPort(const std::string& executable_path) = 0;
  virtual WebServerPlatform WebServer() = 0;

  virtual platform::AutostartStore& Autostart() = 0;
  // The forced shutdown family; each returns whether the system accepted.
  virtual bool PowerOff() = 0;
  virtual bool LogOff() = 0;
  virtual bool Reboot() = 0;

  // The online update's housekeeping: what an earlier replacement left aside goes at start,
  // and the replaced executable is started again with this process's arguments.
  virtual void RemoveReplacedExecutable(const std::string& executable_path) = 0;
  virtual void StartAgain(const std::string& executable_path) = 0;

  // A monotonic clock: changes of the system time do not move it.
  virtual std::chrono::steady_clock::time_point Now() = 0;
};

// The running process and the real system.
std::unique_ptr<ShellPlatform> SystemShellPlatform();

}  // namespace velumbra
