#include "app/menu_entry_switch.h"

#include <exception>

#include "app/menu_entry.h"
#include "extras/application_icon.h"
#include "platform/process_env.h"
#include "platform/utf8_path.h"

namespace velumbra {

std::string MenuName(const OptionSet& options, const std::string& executable_path) {
  if (!options.EX_SoftName.empty()) return options.EX_SoftName;
  if (!options.EX_Title_String.empty()) return options.EX_Title_String;
  return platform::PathToUtf8(platform::PathFromUtf8(executable_path).stem());
}

std::optional<int> RunDesktopEntrySwitch(const std::vector<std::string>& arguments,
                                         std::ostream& out, std::ostream& err) {
  if (arguments.size() != 1 ||
      (arguments[0] != kInstallDesktopEntrySwitch && arguments[0] != kRemoveDesktopEntrySwitch)) {
    return std::nullopt;
  }
  try {
    const std::string executable = platform::ExecutablePath();
    const std::string id = MenuEntryId(executable);
    const std::string data_home = UserDataHome();
    if (arguments[0] == kRemoveDesktopEntrySwitch) {
      out << (RemoveMenuEntry(id, data_home) ? "removed the application menu entry " + id
                                             : "no application menu entry " + id + " to remove")
          << "\n";
      return 0;
    }
    LoadOptionSet("User_Data");
    const MenuEntry entry{id, MenuName(CurrentOptionSet(), executable), executable,
                          ApplicationIconPng()};
    out << "added " << entry.name
        << " to the application menu: " << InstallMenuEntry(entry, data_home) << "\n";
    return 0;
  } catch (const std::exception& error) {
    err << arguments[0] << ": " << error.what() << "\n";
    return 1;
  }
}

}  // namespace velumbra
