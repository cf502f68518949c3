// The Linux shell's command-line switches that put the packaged application into the user's
// application menu and take it out again. They do their work and end; no window opens.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "payload/option_set.h"
#include "platform/bytes.h"

namespace velumbra {

inline constexpr char kInstallDesktopEntrySwitch[] = "--install-desktop-entry";
inline constexpr char kRemoveDesktopEntrySwitch[] = "--remove-desktop-entry";

// The name the menu shows: the software name, else the window caption, else the file name.
std::string MenuName(const OptionSet& options, const std::string& executable_path);

// Nullopt when `arguments` hold no switch of these; otherwise loads the options, adds or
// removes the entry, prints what it did (or why not) and returns the exit code.
std::optional<int> RunDesktopEntrySwitch(const std::vector<std::string>& arguments,
                                         std::ostream& out, std::ostream& err);

}  // namespace velumbra
