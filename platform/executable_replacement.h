// Putting a new executable in the place of the running one, and starting it.
#pragma once

#include <string>
#include <vector>

namespace velumbra::platform {

// Moves `replacement` (a complete file in the same folder) to `executable`. Linux: the
// replacement takes the executable's permission bits and is renamed over it; the running
// process keeps its old image. Windows, where a running executable cannot be replaced or
// deleted: the executable is renamed aside to ExecutableAsideName and the replacement moved
// in; when that fails the executable is moved back. Throws std::runtime_error when the
// executable is left as it was.
void ReplaceExecutable(const std::string& executable, const std::string& replacement);

// Where Windows keeps the replaced executable until the next start: executable + ".old".
std::string ExecutableAsideName(const std::string& executable);

// Removes what an earlier replacement left aside, if anything; failures are ignored (the
// next start tries again).
void RemoveReplacedExecutable(const std::string& executable);

// The command-line arguments this process was started with, without the program itself.
std::vector<std::string> ProcessArguments();

// Starts `executable` with `arguments` as a new, independent process. Throws
// std::runtime_error when it cannot be started.
void StartProcess(const std::string& executable, const std::vector<std::string>& arguments);

}  // namespace velumbra::platform
