// The autostart entry: named after the executable file, its command the quoted full path.
// Brought in line with the option at every start.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/autostart_store.h"

namespace velumbra {

// The file name with every ".exe" removed (case-sensitive).
std::string AutostartName(std::string_view executable_file_name);
// The executable's full path in double quotes.
std::string AutostartCommand(const std::string& executable_path);

bool IsAutostartRegistered(platform::AutostartStore& store, const std::string& name);

// Writes or removes the entry. False without a message when the store cannot be opened;
// false after `show_message` with the failure text when writing or removing fails.
bool SetAutostart(platform::AutostartStore& store, bool enable, const std::string& name,
                  const std::string& command,
                  const std::function<void(const std::string&)>& show_message);

// The start-up step: registers or removes the entry to match `wanted`.
void AlignAutostart(platform::AutostartStore& store, bool wanted, const std::string& name,
                    const std::string& command,
                    const std::function<void(const std::string&)>& show_message);

}  // namespace velumbra
