#include "server/local_server_start.h"

namespace velumbra {

ServerStartPrompt ServerStartPromptFor(int language_id) {
  switch (language_id) {
    case 0:
    case 1:
      return {"首次打开，需要管理员权限设置Web服务，确认设置吗(Y/N)？", "提示"};
    case 2:
      return {
          "First launch requires administrator privileges to configure the web service. "
          "Confirm configuration(Y/N)?",
          "Information"};
    default:
      return {};
  }
}

bool StartLocalServer(TDataModule_WebServer& module, std::uint16_t port, int language_id,
                      std::string& errmsg, UserPrompt& prompt,
                      const std::function<void()>& restart_elevated) {
  errmsg.clear();
  const ServerStartPrompt question = ServerStartPromptFor(language_id);
  if (module.StartWebServer(errmsg, port)) return true;
  // Asked whatever the cause: an elevated run is what can make the reservation.
  if (prompt.AskYesNo(question.text, question.caption)) restart_elevated();
  return false;
}

bool RestartElevated(TDataModule_WebServer& module, const std::string& executable_path,
                     const std::function<void()>& terminate_application) {
  if (!module.RunElevated(executable_path, "")) return false;
  terminate_application();
  return true;
}

}  // namespace velumbra
