#include "app/startup.h"

#include "app/shell_platform.h"
#include "app/shell_session.h"

namespace velumbra {

std::optional<StartRefusal> ExecutableNameRefusal(const OptionSet& options,
                                                  const std::string& executable_file_name) {
  if (!options.EX_Create_Update || executable_file_name == options.EX_exeFileName) {
    return std::nullopt;
  }
  if (options.EX_Language_ID == 1) {
    return StartRefusal{
        "本程序名称应该是: " + options.EX_exeFileName + ", 不可更改，否则无法支持在线升级!",
        "警告"};
  }
  if (options.EX_Language_ID == 2) {
    return StartRefusal{"The program name must be: [" + options.EX_exeFileName +
                            "]. It cannot be modified; otherwise, the upgrade function will "
                            "not be supported.",
                        "Warning"};
  }
  return std::nullopt;
}

int RunShell(DesktopToolkit& toolkit) {
  const auto platform = SystemShellPlatform();
  ShellSession session(toolkit, *platform);
  return session.Run();
}

}  // namespace velumbra
