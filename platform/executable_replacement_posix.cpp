/*
 * The Linux side of replacing and restarting the program. ReplaceExecutable copies the old file's
 * permission bits onto the new file and renames it over the old name. ProcessArguments reads this
 * process's arguments back from /proc, and StartProcess spawns a program with them without waiting
 * for it. Nothing is set aside, so the aside name is only computed and removal does nothing.
 */
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/executable_replacement.h"
#include "platform/spawn_arguments_posix.h"

namespace velumbra::platform {
namespace {

[[noreturn]] void Fail(const std::string& what, int error) {
  throw std::runtime_error(what + ": " + std::strerror(error));
}

}  // namespace

std::string ExecutableAsideName(const std::string& executable) { return executable + ".old"; }

void ReplaceExecutable(const std::string& executable, const std::string& replacement) {
  struct stat current {};
  // stat follows symbolic links, so the mode comes from the file the path finally names.
  if (stat(executable.c_str(), &current) != 0) Fail("cannot read " + executable, errno);
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
  // type bits.
  if (chmod(replacement.c_str(), current.st_mode & 07777) != 0) {
    Fail("cannot set the mode of " + replacement, errno);
  }
  // rename() swaps the name in one step: the file is either the old or the new one.
  if (rename(replacement.c_str(), executable.c_str()) != 0) {
    Fail("cannot move " + replacement + " to " + executable, errno);
  }
}

// Nothing is set aside on Linux: the old image lives on until its last user ends.
void RemoveReplacedExecutable(const std::string&) {}

std::vector<std::string> ProcessArguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  // /proc/self/cmdline holds the arguments, each followed by a NUL.
  const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> words;
  std::size_t start = 0;
  // Example: "app\0-v\0\0" gives "app", "-v" and "". An empty argument survives, while the final
  // NUL starts nothing because start then reaches the end.
  while (start < all.size()) {
    const std::size_t end = all.find('\0', start);
    words.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // The first word is the program itself, which callers do not want.
  if (!words.empty()) words.erase(words.begin());
  return words;
}

void StartProcess(const std::string& executable, const std::vector<std::string>& arguments) {
  const SpawnArguments spawn_arguments(executable, arguments);
  pid_t child = 0;
  // The path is used as given, with no PATH search. The child gets this process's environment, and
  // its id is not kept.
  const int error =
      posix_spawn(&child, executable.c_str(), nullptr, nullptr, spawn_arguments.argv(), environ);
  if (error != 0) Fail("cannot start " + executable, error);
}

}  // namespace velumbra::platform
