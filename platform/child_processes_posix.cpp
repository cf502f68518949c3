/*
 * Finds and ends this process's children through Linux's /proc. ChildProcessIds reads the children
 * file of each thread, and ProcessName reads a child's comm file. EndChildProcesses sends SIGTERM
 * to the children whose names start with a prefix. It then polls HasProcessEnded, which also
 * treats zombies as ended, until all have ended or the limit passes.
 */
#include "platform/child_processes.h"

#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/process_liveness.h"

namespace velumbra::platform {
namespace {

constexpr std::chrono::milliseconds kEndPollInterval{10};

std::string ProcFile(std::uint32_t pid, const char* name) {
  return "/proc/" + std::to_string(pid) + "/" + name;
}

// The state letter of /proc/PID/stat, which follows the name in parentheses; 0 when unknown.
char ProcessState(std::uint32_t pid) {
  std::ifstream file(ProcFile(pid, "stat"));
  std::string stat;
  std::getline(file, stat);
  // The last ')' is used because the name in parentheses may itself contain ')' or spaces.
  // Example: in "12 (a) b) S 1", rfind finds the ')' before " S", and two characters further on is
  // 'S'.
  const auto name_end = stat.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= stat.size()) return 0;
  return stat[name_end + 2];
}

}  // namespace

std::vector<std::uint32_t> ChildProcessIds() {
  std::vector<std::uint32_t> children;
  std::error_code error;
  // The error_code form makes an unreadable task folder yield no children instead of throwing.
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
    std::ifstream list(task.path() / "children");
    for (std::uint32_t child = 0; list >> child;) children.push_back(child);
  }
  return children;
}

std::string ProcessName(std::uint32_t pid) {
  std::ifstream file(ProcFile(pid, "comm"));
  std::string name;
  std::getline(file, name);
  return name;
}

bool HasProcessEnded(std::uint32_t pid) {
  return !IsProcessRunning(pid) || ProcessState(pid) == 'Z';
}

void EndChildProcesses(std::string_view name_prefix, std::chrono::milliseconds limit) {
  std::vector<std::uint32_t> ended;
  for (const std::uint32_t child : ChildProcessIds()) {
    // rfind at position 0 tests for a prefix. A child that is already gone has an empty name and
    // is skipped unless the prefix is empty, which matches every child.
    if (ProcessName(child).rfind(name_prefix, 0) != 0) continue;
    // Only children the signal reached are waited for; when there are none, the wait ends at once.
    if (::kill(static_cast<pid_t>(child), SIGTERM) == 0) ended.push_back(child);
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // No stronger signal follows; the function just returns when the limit passes.
  while (std::chrono::steady_clock::now() < deadline &&
         !std::all_of(ended.begin(), ended.end(), HasProcessEnded)) {
    std::this_thread::sleep_for(kEndPollInterval);
  }
}

}  // namespace velumbra::platform
