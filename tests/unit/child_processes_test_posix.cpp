// This process's children through /proc: listing and naming them, ending those of one name,
// and a child that has ended but is not yet collected counting as ended.
#include "platform/child_processes.h"

#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "platform/process_liveness.h"

namespace velumbra::platform {
namespace {

// A bound for a busy machine, never reached.
constexpr std::chrono::milliseconds kLimit{30000};

// A program from the base system that runs until it is ended, started as a child of this
// process; killed and collected when the test is done with it.
class Child {
 public:
  explicit Child(std::vector<std::string> command) {
    std::vector<char*> arguments;
    arguments.reserve(command.size() + 1);
    for (auto& argument : command) arguments.push_back(argument.data());
    arguments.push_back(nullptr);
    // A pipe closed on exec tells when the child runs the program: posix_spawn returns only
    // then on a native kernel, but under user-mode emulation (the 32-bit tests under qemu) it
    // returns after the fork, while the child still bears the emulator's name.
    int exec_pipe[2] = {-1, -1};
    if (::pipe2(exec_pipe, O_CLOEXEC) != 0) return;
    pid_t pid = 0;
    started_ = ::posix_spawnp(&pid, arguments[0], nullptr, nullptr, arguments.data(), environ) == 0;
    pid_ = pid;
    ::close(exec_pipe[1]);
    char ignored = 0;
    while (started_ && ::read(exec_pipe[0], &ignored, 1) < 0 && errno == EINTR) {
    }
    ::close(exec_pipe[0]);
  }
  ~Child() {
    if (!started_ || collected_) return;
    ::kill(pid_, SIGKILL);
    Collect();
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool started() const { return started_; }
  std::uint32_t id() const { return static_cast<std::uint32_t>(pid_); }

  // Blocks until the child has ended, leaving it uncollected.
  void AwaitEndUncollected() const {
    siginfo_t info{};
    ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT);
  }
  // True when the child has ended by now; it stays uncollected.
  bool HasEndedByNow() const {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
           info.si_pid == pid_;
  }
  // Collects the ended child; its wait status.
  int Collect() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    collected_ = true;
    return status;
  }

 private:
  pid_t pid_ = 0;
  bool started_ = false;
  bool collected_ = false;
};

bool Contains(const std::vector<std::uint32_t>& ids, std::uint32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

TEST(ChildProcessesTest, ListsTheChildrenWithTheirNames) {
  Child sleeper({"sleep", "60"});
  Child follower({"tail", "-f", "/dev/null"});
  ASSERT_TRUE(sleeper.started());
  ASSERT_TRUE(follower.started());
  const std::vector<std::uint32_t> children = ChildProcessIds();
  EXPECT_TRUE(Contains(children, sleeper.id()));
  EXPECT_TRUE(Contains(children, follower.id()));
  EXPECT_FALSE(Contains(children, CurrentProcessId()));
  EXPECT_EQ(ProcessName(sleeper.id()), "sleep");
  EXPECT_EQ(ProcessName(follower.id()), "tail");
}

TEST(ChildProcessesTest, EndsTheChildrenOfTheNameOnlyAndWaitsForThem) {
  Child sleeper({"sleep", "60"});
  Child follower({"tail", "-f", "/dev/null"});
  ASSERT_TRUE(sleeper.started());
  ASSERT_TRUE(follower.started());

  EndChildProcesses("sle", kLimit);

  EXPECT_TRUE(sleeper.HasEndedByNow());
  EXPECT_FALSE(follower.HasEndedByNow());
  EXPECT_FALSE(HasProcessEnded(follower.id()));
  const int status = sleeper.Collect();
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}

TEST(ChildProcessesTest, AChildEndedButNotCollectedHasEnded) {
  Child sleeper({"sleep", "60"});
  ASSERT_TRUE(sleeper.started());
  EXPECT_FALSE(HasProcessEnded(sleeper.id()));

  ::kill(static_cast<pid_t>(sleeper.id()), SIGKILL);
  sleeper.AwaitEndUncollected();
  EXPECT_TRUE(IsProcessRunning(sleeper.id()));  // the id is still taken
  EXPECT_TRUE(HasProcessEnded(sleeper.id()));

  sleeper.Collect();
  EXPECT_TRUE(HasProcessEnded(sleeper.id()));
}

}  // namespace
}  // namespace velumbra::platform
