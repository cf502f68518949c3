#include "tools/packer/dev_command.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <random>

#include "extras/local_time.h"
#include "extras/ole_date_time.h"
#include "payload/development_run.h"
#include "platform/child_process.h"
#include "platform/file_stream.h"
#include "platform/folder_watcher.h"
#include "platform/private_file.h"
#include "platform/utf8_path.h"
#include "tools/packer/change_debounce.h"
#include "tools/packer/options_check.h"
#include "tools/packer/options_document.h"
#include "tools/packer/options_forms.h"
#include "tools/packer/pack_command.h"
#include "tools/packer/pack_errors.h"

namespace velumbra::packer {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// A reload comes this long after the last write of a burst: an editor's save of many files is
// one burst. A burst that goes on is shown at least once a second.
constexpr milliseconds kQuietAfterChange(100);
constexpr milliseconds kLongestBurst(1000);
constexpr milliseconds kLoopTick(50);
// A shell asked to quit gets this long before it is ended.
constexpr milliseconds kQuitLimit(5000);
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

std::string ReadOptionsText(const std::string& path) {
  std::error_code error;
  const fs::path file = platform::PathFromUtf8(path);
  if (!fs::is_regular_file(file, error)) throw PackError("options file not found: " + path);
  if (fs::file_size(file, error) > kMaxOptionsFileSize)
    throw PackError("options file too large: " + path);
  platform::FileStream stream(path, platform::FileAccess::kRead,
                              platform::FileCreation::kOpenExisting,
                              platform::kShareRead | platform::kShareWrite);
  const Bytes bytes = platform::ReadAll(stream);
  return std::string(bytes.begin(), bytes.end());
}

// The member goes first, so the shell reads it whatever the file says further on.
std::string WithFirstMember(const std::string& document, const std::string& member) {
  const auto open = document.find('{');
  const auto next = document.find_first_not_of(" \t\r\n", open + 1);
  const bool empty_object = next != std::string::npos && document[next] == '}';
  return document.substr(0, open + 1) + member + (empty_object ? "" : ",") +
         document.substr(open + 1);
}

std::string Absolute(const std::string& path) {
  return platform::PathToUtf8(fs::absolute(platform::PathFromUtf8(path)));
}

// Where the shell finds the current options document; a new name for every start, so a
// shell still reading the last one never sees a half-written file. The document may hold the
// exit password, so only its owner may read it, and it is created new in the shared temporary
// folder: never written through a file or link someone placed under its name.
class OptionsDocumentFiles {
 public:
  OptionsDocumentFiles() {
    std::random_device random;
    stem_ = "velumbra-dev-" + std::to_string(random()) + "-";
  }
  ~OptionsDocumentFiles() {
    std::error_code ignored;
    for (const fs::path& file : written_) fs::remove(file, ignored);
  }
  OptionsDocumentFiles(const OptionsDocumentFiles&) = delete;
  OptionsDocumentFiles& operator=(const OptionsDocumentFiles&) = delete;

  std::string Write(const std::string& document) {
    const fs::path file =
        fs::temp_directory_path() / (stem_ + std::to_string(written_.size()) + ".json");
    platform::WritePrivateFile(platform::PathToUtf8(file), AsBytes(document));
    written_.push_back(file);
    return platform::PathToUtf8(file);
  }

 private:
  std::string stem_;
  std::vector<fs::path> written_;
};

class DevelopmentLoop {
 public:
  DevelopmentLoop(DevRequest request, std::ostream& out, std::ostream& err)
      : request_(std::move(request)), out_(out), err_(err) {}

  int Run(const std::function<bool()>& interrupted) {
    const DevOptions options = PrepareDevelopmentOptions(request_.options_path);
    if (!options.document) throw OptionsRefused(options.problems);
    // The shell starts first: it has the longer way to its first page.
    StartShell(*options.document);
    auto content = platform::WatchFolder(request_.content_folder, true);
    auto options_folder = platform::WatchFolder(
        platform::PathToUtf8(platform::PathFromUtf8(request_.options_path).parent_path()), false);
    out_ << "velumbra-pack dev: " << request_.content_folder
         << " in the shell; a saved file reloads the page, a saved options file restarts the "
            "shell; close the window or press Ctrl+C to leave"
         << std::endl;
    while (true) {
      if (interrupted()) return QuitShell();
      if (const auto code = shell_->WaitFor(milliseconds(0))) return *code;
      const auto now = ChangeDebounce::Clock::now();
      const milliseconds wait = std::min({kLoopTick, pages_.TimeLeft(now).value_or(kLoopTick),
                                          options_.TimeLeft(now).value_or(kLoopTick)});
      for (const std::string& path : content->WaitForChanges(wait)) NoteContent(path);
      for (const std::string& path : options_folder->WaitForChanges(milliseconds(0))) {
        if (IsOptionsFile(path)) options_.Note(ChangeDebounce::Clock::now());
      }
      const auto after = ChangeDebounce::Clock::now();
      if (pages_.TakeDue(after)) shell_->WriteLine("reload");
      if (options_.TakeDue(after)) RestartWithNewOptions();
    }
  }

 private:
  bool IsOptionsFile(const std::string& path) const {
    std::error_code error;
    return fs::equivalent(platform::PathFromUtf8(path),
                          platform::PathFromUtf8(request_.options_path), error);
  }

  // The options file may lie inside the content folder; everything else there is a page's.
  void NoteContent(const std::string& path) {
    const auto now = ChangeDebounce::Clock::now();
    if (IsOptionsFile(path)) {
      options_.Note(now);
    } else {
      pages_.Note(now);
    }
  }

  void StartShell(const std::string& document) {
    const DevelopmentRun run{request_.content_folder, documents_.Write(document)};
    shell_ =
        std::make_unique<platform::ChildProcess>(request_.shell_path, DevelopmentArguments(run));
  }

  int QuitShell() {
    shell_->WriteLine("quit");
    if (const auto code = shell_->WaitFor(kQuitLimit)) return *code;
    shell_->Terminate();
    return 0;
  }

  // Bad options leave the shell running on the last good ones.
  void RestartWithNewOptions() {
    const DevOptions options = PrepareDevelopmentOptions(request_.options_path);
    if (!options.document) {
      for (const std::string& line : options.problems) err_ << "velumbra-pack: " << line << "\n";
      err_ << "velumbra-pack dev: the shell keeps the last good options" << std::endl;
      return;
    }
    QuitShell();
    StartShell(*options.document);
    out_ << "velumbra-pack dev: options changed, the shell started again" << std::endl;
  }

  DevRequest request_;
  std::ostream& out_;
  std::ostream& err_;
  OptionsDocumentFiles documents_;
  std::unique_ptr<platform::ChildProcess> shell_;
  ChangeDebounce pages_{kQuietAfterChange, kLongestBurst};
  ChangeDebounce options_{kQuietAfterChange, kLongestBurst};
};

}  // namespace

std::string ShellBesidePacker(const std::string& packer_path) {
  const fs::path packer = platform::PathFromUtf8(packer_path);
  const std::string name = packer.extension() == ".exe" ? "velumbra.exe" : "velumbra";
  for (const fs::path& candidate :
       {packer.parent_path() / name, packer.parent_path().parent_path() / "app" / name}) {
    std::error_code error;
    if (fs::is_regular_file(candidate, error)) return platform::PathToUtf8(candidate);
  }
  return {};
}

DevOptions PrepareDevelopmentOptions(const std::string& options_path) {
  DevOptions result;
  try {
    std::string text = ReadOptionsText(options_path);
    if (text.starts_with(kByteOrderMark)) text.erase(0, kByteOrderMark.size());
    PrepareOptionsForSealing(text);  // refuses text that is no JSON object
    for (const OptionProblem& problem : CheckOptionsText(text))
      result.problems.push_back(ProblemLine(options_path, problem));
    if (!result.problems.empty()) return result;
    const std::string stored = WithStoredForms(text, DateTimeToOleDate(CurrentLocalDateTime()));
    result.document =
        WithFirstMember(PrepareOptionsForSealing(stored), "\"EX_Create_Update\":false");
  } catch (const PackError& error) {
    result.problems.push_back(options_path + ": " + error.what());
  }
  return result;
}

int RunDevelopment(const DevRequest& request, std::ostream& out, std::ostream& err,
                   const std::function<bool()>& interrupted) {
  DevRequest absolute = request;
  absolute.content_folder = Absolute(request.content_folder);
  absolute.options_path = Absolute(request.options_path);
  std::error_code error;
  if (!fs::is_directory(platform::PathFromUtf8(absolute.content_folder), error))
    throw PackError("content folder not found: " + request.content_folder);
  if (absolute.shell_path.empty())
    throw PackError("no shell beside the packer: name one with --shell SHELL");
  if (!fs::is_regular_file(platform::PathFromUtf8(absolute.shell_path), error))
    throw PackError("shell not found: " + absolute.shell_path);
  return DevelopmentLoop(absolute, out, err).Run(interrupted);
}

}  // namespace velumbra::packer
