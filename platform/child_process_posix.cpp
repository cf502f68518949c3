/*
 * Starts a program with posix_spawn and feeds its standard input from a pipe whose write end the
 * object keeps; the child's output and errors stay the parent's. WriteLine sends text through that
 * pipe. WaitFor polls waitpid until the child ends or time runs out, and it caches the exit code.
 * Terminate kills the child and collects it. The destructor closes the pipe and kills a child
 * whose end was never observed.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>  // environ

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "platform/child_process.h"
#include "platform/spawn_arguments_posix.h"

namespace velumbra::platform {

struct ChildProcess::Handles {
  pid_t pid = -1;
  int input = -1;  // the write end of the child's standard input
  std::optional<int> exit_code;
};

ChildProcess::ChildProcess(const std::string& executable, const std::vector<std::string>& arguments)
    : handles_(std::make_unique<Handles>()) {
  // A child that has gone must show as a failed write, not end this process.
  signal(SIGPIPE, SIG_IGN);
  int pipe_ends[2];
  // Both ends are close-on-exec, so the child inherits neither. The dup2 file action gives the
  // child a copy of the read end as standard input, and that copy lacks the flag. If the child
  // held the write end, it would never see the end of its input.
  if (pipe2(pipe_ends, O_CLOEXEC) != 0)
    throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
  const SpawnArguments spawn_arguments(executable, arguments);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], STDIN_FILENO);
  // The path is used as given, with no PATH search, and the child receives this process's
  // environment.
  const int result = posix_spawn(&handles_->pid, executable.c_str(), &actions, nullptr,
                                 spawn_arguments.argv(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops its read end so that no reader remains once the child exits, and writes then
  // fail instead of filling the pipe.
  close(pipe_ends[0]);
  if (result != 0) {
    close(pipe_ends[1]);
    throw std::runtime_error("cannot start " + executable + ": " + std::strerror(result));
  }
  handles_->input = pipe_ends[1];
}

ChildProcess::~ChildProcess() {
  // Closing the input first lets the child see end of file before any kill.
  if (handles_->input >= 0) close(handles_->input);
  if (!handles_->exit_code) Terminate();
}

bool ChildProcess::WriteLine(std::string_view line) {
  if (handles_->input < 0) return false;
  std::string text(line);
  text += '\n';
  std::size_t written = 0;
  while (written < text.size()) {
    pollfd check{handles_->input, POLLOUT, 0};
    // Each chunk waits at most one second for room in the pipe. A timeout, an error or a hang-up
    // returns false, possibly after part of the line was written.
    if (poll(&check, 1, 1000) <= 0 || (check.revents & (POLLERR | POLLHUP)) != 0) return false;
    const ssize_t done = write(handles_->input, text.data() + written, text.size() - written);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    written += static_cast<std::size_t>(done);
  }
  return true;
}

std::optional<int> ChildProcess::WaitFor(std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!handles_->exit_code) {
    int status = 0;
    const pid_t ended = waitpid(handles_->pid, &status, WNOHANG);
    // ECHILD means the child was already collected elsewhere. The status is then still 0, which
    // reads as exit code 0.
    if (ended == handles_->pid || (ended < 0 && errno == ECHILD)) {
      // A child ended by a signal reports 128 plus the signal number: SIGKILL, which is 9, gives
      // 137.
      handles_->exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    // A limit of zero checks once and returns; otherwise waitpid is retried every 10 ms.
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return handles_->exit_code;
}

void ChildProcess::Terminate() {
  if (handles_->exit_code) return;
  kill(handles_->pid, SIGKILL);
  // If the child is not collected within ten seconds, exit_code stays empty and a later call tries
  // again.
  WaitFor(std::chrono::seconds(10));
}

}  // namespace velumbra::platform
