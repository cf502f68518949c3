#include "app/shell_platform.h"

#include <exception>

#include "platform/executable_replacement.h"
#include "platform/file_stream.h"
#include "platform/process_env.h"
#include "platform/shutdown.h"

namespace velumbra {

namespace {

// An unreadable document gives the defaults, as a missing resource does.
std::string ReadDocument(const std::string& path) {
  try {
    platform::FileStream file(path, platform::FileAccess::kRead,
                              platform::FileCreation::kOpenExisting, platform::kShareRead);
    const Bytes bytes = platform::ReadAll(file);
    return std::string(bytes.begin(), bytes.end());
  } catch (const std::exception&) {
    return {};
  }
}

class SystemPlatform final : public ShellPlatform {
 public:
  std::string ExecutablePath() override { return platform::ExecutablePath(); }

  const OptionSet& LoadOptions() override {
    if (const auto& run = Development()) {
      LoadOptionSetFromDocument(ReadDocument(run->options_path));
    } else {
      LoadOptionSet("User_Data");
    }
    return CurrentOptionSet();
  }

  std::optional<DevelopmentRun> Development() override {
    if (!development_) {
      development_ = DevelopmentRunFor(platform::ExecutablePath(), platform::ProcessArguments());
    }
    return *development_;
  }

  std::string AppDataRoot() override { return platform::AppDataRoot(); }

  std::unique_ptr<platform::InstanceSlot> OpenInstanceSlot(const std::string& name) override {
    return std::make_unique<platform::InstanceSlot>(name);
  }

  std::uint16_t ServerPort(const std::string& executable_path) override {
    return ShellServerPort(executable_path);
  }

  WebServerPlatform WebServer() override { return SystemWebServerPlatform(); }

  // Opened when first needed, as the start-up step that aligns the entry comes late.
  platform::AutostartStore& Autostart() override {
    if (!autostart_) autostart_ = platform::SystemAutostartStore();
    return *autostart_;
  }

  bool PowerOff() override { return platform::PowerOffComputer(); }
  bool LogOff() override { return platform::LogOffUser(); }
  bool Reboot() override { return platform::RebootComputer(); }

  void RemoveReplacedExecutable(const std::string& executable_path) override {
    platform::RemoveReplacedExecutable(executable_path);
  }

  void StartAgain(const std::string& executable_path) override {
    platform::StartProcess(executable_path, platform::ProcessArguments());
  }

  std::chrono::steady_clock::time_point Now() override { return std::chrono::steady_clock::now(); }

 private:
  std::unique_ptr<platform::AutostartStore> autostart_;
  std::optional<std::optional<DevelopmentRun>> development_;  // worked out when first asked
};

}  // namespace

std::unique_ptr<ShellPlatform> SystemShellPlatform() { return std::make_unique<SystemPlatform>(); }

}  // namespace velumbra
