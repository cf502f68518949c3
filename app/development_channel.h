// How `velumbra-pack dev` talks to the shell it started: one command per line on the shell's
// standard input. "reload" loads the open pages again (the vendor changed a file), "quit" ends
// the program (the options changed and a new shell takes over); the end of the input means
// the packer has gone, and the shell goes with it.
#pragma once

#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <string_view>

namespace velumbra {

enum class DevelopmentCommand { kReload, kQuit, kUnknown };

DevelopmentCommand ParseDevelopmentCommand(std::string_view line);

// The query parameter a page's address carries to keep it from being reloaded on a change:
// "index.html?velumbra-reload=off", for work that must not be interrupted.
inline constexpr std::string_view kNoReloadParameter = "velumbra-reload=off";

// False for an address whose query holds kNoReloadParameter as one of its parameters.
bool ReloadsAutomatically(std::string_view uri);

class DevelopmentChannel {
 public:
  // Reads `input` on a thread of its own and hands every command to `on_command` there.
  DevelopmentChannel(std::istream& input, std::function<void(DevelopmentCommand)> on_command);
  // No command reaches `on_command` after this returns. The reader, blocked in its read, is
  // left to end with the process.
  ~DevelopmentChannel();
  DevelopmentChannel(const DevelopmentChannel&) = delete;
  DevelopmentChannel& operator=(const DevelopmentChannel&) = delete;

 private:
  struct Receiver {
    std::mutex mutex;
    std::function<void(DevelopmentCommand)> on_command;  // empty once the channel is gone
  };
  std::shared_ptr<Receiver> receiver_;
};

}  // namespace velumbra
