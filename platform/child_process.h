// A program started as this process's child, told things through its standard input. Its
// output and errors go where this process's go, so a terminal shows both.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velumbra::platform {

class ChildProcess {
 public:
  // Throws std::runtime_error when the program cannot be started.
  ChildProcess(const std::string& executable, const std::vector<std::string>& arguments);
  // Ends the child if it still runs.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Writes `line` and a line feed to the child's input; false once the child has let go of it.
  bool WriteLine(std::string_view line);
  // The exit code once the child has ended, waiting for at most `limit`; nothing while it runs.
  std::optional<int> WaitFor(std::chrono::milliseconds limit);
  // Ends the child at once and collects it.
  void Terminate();

 private:
  struct Handles;
  std::unique_ptr<Handles> handles_;
};

}  // namespace velumbra::platform
