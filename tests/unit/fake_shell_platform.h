// The process and the system as a session under test sees them: options the test sets, a
// data root in a test folder, an instance slot of a name no other test run uses, the fake web
// server, an autostart store in memory, shutdown calls that are only counted and a clock that
// moves when the test moves it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/shell_platform.h"
#include "tests/unit/fake_web_server.h"
#include "tests/unit/memory_autostart_store.h"
#include "tests/unit/unique_test_name.h"

namespace velumbra::testing {

class FakeShellPlatform final : public ShellPlatform {
 public:
  std::string ExecutablePath() override { return executable_path; }
  const OptionSet& LoadOptions() override {
    Note("options loaded");
    return options;
  }
  std::string AppDataRoot() override { return appdata_root; }
  std::unique_ptr<platform::InstanceSlot> OpenInstanceSlot(const std::string& name) override {
    Note("instance slot opened");
    return std::make_unique<platform::InstanceSlot>(slot_prefix + name);
  }
  std::uint16_t ServerPort(const std::string&) override { return port; }
  WebServerPlatform WebServer() override { return FakePlatform(server, reservations, true); }
  platform::AutostartStore& Autostart() override { return autostart; }
  bool PowerOff() override { return ++power_offs, true; }
  bool LogOff() override { return ++log_offs, true; }
  bool Reboot() override { return ++reboots, true; }
  void RemoveReplacedExecutable(const std::string& path) override {
    replacements_removed.push_back(path);
  }
  void StartAgain(const std::string& path) override { restarts.push_back(path); }
  std::chrono::steady_clock::time_point Now() override { return now; }

  std::string executable_path;
  OptionSet options;
  std::string appdata_root;
  // Keeps the slots of this test apart from running shells and other test runs.
  std::string slot_prefix = UniqueTestName("session");
  std::uint16_t port = 8321;
  ServerLog server;
  ReservationLog reservations;
  MemoryAutostartStore autostart;
  int power_offs = 0;
  int log_offs = 0;
  int reboots = 0;
  std::vector<std::string> replacements_removed;
  std::vector<std::string> restarts;
  std::chrono::steady_clock::time_point now{};
  std::function<void(const std::string& event)> journal;

 private:
  void Note(const std::string& event) const {
    if (journal) journal(event);
  }
};

}  // namespace velumbra::testing
