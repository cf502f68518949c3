// Program entry: from the first instruction to the main window's message loop.
#pragma once

#include <optional>
#include <string>

#include "app/desktop_toolkit.h"
#include "payload/option_set.h"

namespace velumbra {

struct StartRefusal {
  std::string text;
  std::string caption;
};

// With online update on, the executable must keep its packaged file name (compared
// case-sensitively). A refusal for languages 1 and 2; other languages start anyway.
std::optional<StartRefusal> ExecutableNameRefusal(const OptionSet& options,
                                                  const std::string& executable_file_name);

// The start-up sequence on `toolkit`. Returns the process exit code (0, also after a refusal
// or when a previous instance was activated).
int RunShell(DesktopToolkit& toolkit);

}  // namespace velumbra
