/*
 * Starts a program with CreateProcessW. The child gets the read end of an anonymous pipe as
 * standard input, plus this process's own output and error handles. The object keeps the process
 * handle and the pipe's write end. WriteLine writes through the pipe, WaitFor waits on the process
 * handle and caches the exit code, and Terminate forces the end. The destructor closes the pipe,
 * ends a child whose exit was never seen, and releases the process handle.
 */
#include <windows.h>

#include <stdexcept>

#include "platform/argument_quote_win.h"
#include "platform/child_process.h"
#include "platform/win_text.h"

namespace velumbra::platform {

struct ChildProcess::Handles {
  HANDLE process = nullptr;
  HANDLE input = nullptr;  // the write end of the child's standard input
  std::optional<int> exit_code;
};

namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + SystemErrorText(GetLastError()));
}

}  // namespace

ChildProcess::ChildProcess(const std::string& executable, const std::vector<std::string>& arguments)
    : handles_(std::make_unique<Handles>()) {
  // The pipe is created inheritable so the child can receive its read end through the startup
  // handles.
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!CreatePipe(&read_end, &write_end, &inherited, 0)) Fail("cannot make a pipe");
  // Only the read end goes to the child: the write end is this process's alone.
  SetHandleInformation(write_end, HANDLE_FLAG_INHERIT, 0);
  const std::wstring program = Utf8ToWide(executable);
  // CreateProcessW may modify the command line buffer, so it gets a writable copy.
  std::wstring command_line = CommandLine(program, arguments);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = read_end;
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  const BOOL created = CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                                      0, nullptr, nullptr, &startup, &started);
  // The error is saved before CloseHandle, which may overwrite it, and restored afterwards so Fail
  // reports why creation failed.
  const DWORD error = GetLastError();
  CloseHandle(read_end);
  if (!created) {
    CloseHandle(write_end);
    SetLastError(error);
    Fail("cannot start " + executable);
  }
  // The thread handle is not needed; only the process handle is kept, for waiting and ending.
  CloseHandle(started.hThread);
  handles_->process = started.hProcess;
  handles_->input = write_end;
}

ChildProcess::~ChildProcess() {
  if (handles_->input) CloseHandle(handles_->input);
  if (!handles_->exit_code) Terminate();
  CloseHandle(handles_->process);
}

bool ChildProcess::WriteLine(std::string_view line) {
  if (!handles_->input) return false;
  std::string text(line);
  text += '\n';
  DWORD written = 0;
  // A single blocking WriteFile with no time limit; a partial write counts as failure.
  return WriteFile(handles_->input, text.data(), static_cast<DWORD>(text.size()), &written,
                   nullptr) != 0 &&
         written == text.size();
}

std::optional<int> ChildProcess::WaitFor(std::chrono::milliseconds limit) {
  if (handles_->exit_code) return handles_->exit_code;
  // A timeout and a failed wait both give no exit code; the limit is cast to DWORD milliseconds.
  if (WaitForSingleObject(handles_->process, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0)
    return std::nullopt;
  DWORD code = 0;
  GetExitCodeProcess(handles_->process, &code);
  handles_->exit_code = static_cast<int>(code);
  return handles_->exit_code;
}

void ChildProcess::Terminate() {
  if (handles_->exit_code) return;
  // A forced end gives exit code 1, which WaitFor then records.
  TerminateProcess(handles_->process, 1);
  WaitFor(std::chrono::seconds(10));
}

}  // namespace velumbra::platform
