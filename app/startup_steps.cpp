#include "app/startup_steps.h"

#include "app/autostart.h"
#include "browser/engine_folder.h"

namespace velumbra {

bool StartServer(TDataModule_WebServer& web_server, const OptionSet& options,
                 const StartupValues& values, UserPrompt& prompt,
                 const std::function<void()>& terminate_application) {
  std::string errmsg;
  return StartLocalServer(
      web_server, values.server_port, options.EX_Language_ID, errmsg, prompt,
      [&] { RestartElevated(web_server, values.executable_path, terminate_application); });
}

std::string StartUrl(const OptionSet& options, const TDataModule_WebServer& web_server) {
  if (options.EX_is_URL) return options.EX_Web_URL_File;
  return web_server.StartPageUrl();
}

void AlignAutostartEntry(platform::AutostartStore& store, const OptionSet& options,
                         const std::string& executable_path, ShellMessages& messages) {
  AlignAutostart(store, options.EX_Autostartonboot, AutostartName(FileNameOfPath(executable_path)),
                 AutostartCommand(executable_path),
                 [&messages](const std::string& text) { messages.ShowMessage(text); });
}

}  // namespace velumbra
