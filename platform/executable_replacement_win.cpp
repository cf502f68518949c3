/*
 * Replaces an executable that may be running, reads this process's own arguments, and starts a new
 * process. ReplaceExecutable renames the running file to its ".old" aside name and moves the
 * replacement into its place. If the second move fails, it moves the old file back.
 * RemoveReplacedExecutable deletes the aside file later. Every failure throws std::runtime_error
 * with the system's error text.
 */
#include <windows.h>
// shellapi.h needs the base types from windows.h.
#include <shellapi.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/argument_quote_win.h"
#include "platform/executable_replacement.h"
#include "platform/win_text.h"

namespace velumbra::platform {
namespace {

// Reads GetLastError only when called, so callers must call it before any other API call that
// could reset the error.
[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + SystemErrorText(GetLastError()));
}

}  // namespace

std::string ExecutableAsideName(const std::string& executable) { return executable + ".old"; }

void ReplaceExecutable(const std::string& executable, const std::string& replacement) {
  const std::wstring target = Utf8ToWide(executable);
  const std::wstring aside = Utf8ToWide(ExecutableAsideName(executable));
  const std::wstring incoming = Utf8ToWide(replacement);
  // A running image may be renamed but not overwritten.
  DeleteFileW(aside.c_str());
  if (!MoveFileExW(target.c_str(), aside.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    Fail("cannot move " + executable + " aside");
  }
  // No replace flag is needed because the first move freed the target name. MOVEFILE_WRITE_THROUGH
  // makes the call return only once the move is on disk.
  if (!MoveFileExW(incoming.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
    // Saves the failed move's error before the restoring move can overwrite it, and sets it back
    // so Fail reports the original cause.
    const DWORD error = GetLastError();
    MoveFileExW(aside.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
    SetLastError(error);
    Fail("cannot move " + replacement + " to " + executable);
  }
}

// The result is ignored, so a missing aside file, or one still in use, is not reported.
void RemoveReplacedExecutable(const std::string& executable) {
  DeleteFileW(Utf8ToWide(ExecutableAsideName(executable)).c_str());
}

std::vector<std::string> ProcessArguments() {
  int count = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  // If the command line cannot be split, the result is an empty list, not an error.
  if (words == nullptr) return arguments;
  // Starts at 1 to skip the program's own name; for example, "app.exe -x y" gives {"-x", "y"}.
  for (int i = 1; i < count; ++i) arguments.push_back(WideToUtf8(words[i]));
  LocalFree(words);
  return arguments;
}

void StartProcess(const std::string& executable, const std::vector<std::string>& arguments) {
  const std::wstring program = Utf8ToWide(executable);
  // CreateProcessW may write into the command line, so it gets a writable std::wstring buffer.
  std::wstring command_line = CommandLine(program, arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    Fail("cannot start " + executable);
  }
  // Both handles are closed at once, so the caller neither waits for the child nor tracks it.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
}

}  // namespace velumbra::platform
