#include "app/startup.h"

#include "browser/engine_folder.h"
#include "extras/log_file.h"
#include "payload/content_archive.h"
#include "platform/instance_slot.h"
#include "platform/process_env.h"
#include "server/content_request_handler.h"
#include "server/run_segment.h"
#include "velumbra/build_settings.h"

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

int RunShell(ShellPlatform& platform) {
  const std::string executable_path = platform::ExecutablePath();
  platform::InstanceSlot slot(InstanceSlotName(executable_path));
  LoadOptionSet("User_Data");
  LogSwitch = false;
  const OptionSet& options = CurrentOptionSet();

  if (const auto refusal = ExecutableNameRefusal(options, FileNameOfPath(executable_path))) {
    platform.ShowWarning(refusal->text, refusal->caption);
    return 0;
  }
  const std::uint32_t application_window = platform.InitializeApplication();
  if (options.EX_SingleInstance &&
      ActivatePreviousInstance(slot, application_window, platform.Windows())) {
    return 0;
  }
  platform.SelectStyle("Sky");
  TDataModule_WebServer web_server(
      MakeContentRequestHandler(ContentArchivePath(), RunSegment, settings::kContentPassword));
  platform.RunMainWindow(web_server, options);
  return 0;
}

}  // namespace velumbra
