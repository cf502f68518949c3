// velumbra-pack dev: the vendor's daily loop. Starts the real shell on a content folder as it
// is (no packing, no encryption, no copy), reloads its pages when a file of the folder changes
// and starts it again with new options when the options file changes.
#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace velumbra::packer {

struct DevRequest {
  std::string content_folder;
  std::string options_path;
  std::string shell_path;  // empty: the shell built beside the packer
};

// The shell of this machine's target beside the packer at `packer_path`: in its own folder,
// or in the build tree's app folder next to it. Empty when there is none.
std::string ShellBesidePacker(const std::string& packer_path);

// The options document as the shell of a development run reads it (the forms the shell
// stores, online update off: an unpacked shell must never replace itself), or the problems of
// the file, one line each naming the file, the line and the key.
struct DevOptions {
  std::optional<std::string> document;
  std::vector<std::string> problems;
};
DevOptions PrepareDevelopmentOptions(const std::string& options_path);

// Runs the loop until the shell ends (its window closed) or `interrupted` says so; returns
// the exit code. Throws PackError when it cannot start.
int RunDevelopment(const DevRequest& request, std::ostream& out, std::ostream& err,
                   const std::function<bool()>& interrupted);

}  // namespace velumbra::packer
