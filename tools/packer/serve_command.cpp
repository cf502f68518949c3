#include "tools/packer/serve_command.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <sstream>

#include "payload/content_archive.h"
#include "platform/process_env.h"
#include "platform/utf8_path.h"
#include "server/content_request_handler.h"
#include "server/local_port.h"
#include "server/run_segment.h"
#include "server/web_server_module.h"
#include "tools/packer/pack_errors.h"
#include "velumbra/build_settings.h"

namespace velumbra::packer {
namespace {

std::string AbsoluteUtf8(const std::string& path) {
  return platform::PathToUtf8(std::filesystem::absolute(platform::PathFromUtf8(path)));
}

}  // namespace

RequestHandlers PackagedContentHandlers(const std::string& app_path, bool whole_entry) {
  namespace fs = std::filesystem;
  const fs::path folder =
      platform::PathFromUtf8(AppDataFolderFor(platform::AppDataRoot(), app_path)) / "temp";
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  const std::string archive = platform::PathToUtf8(folder / "UI.zip");
  std::string message;
  const auto copied = std::make_shared<CopiedArchive>();
  if (!ReplaceContentArchive(app_path, archive, message, copied.get())) {
    throw PackError("cannot copy the content archive: " + message);
  }
  return MakeContentRequestHandlers(
      archive, RunSegment, settings::kContentPassword,
      whole_entry ? ContentServingMode::kWholeEntry : ContentServingMode::kStreamed, copied);
}

void ServePackage(const ServeRequest& request, const RequestHandlerFactory& make_handler,
                  std::ostream& out, const std::function<void()>& wait_until_stopped) {
  const std::string app_path = AbsoluteUtf8(request.app_path);
  if (!std::filesystem::is_regular_file(platform::PathFromUtf8(app_path)))
    throw PackError("no such file: " + request.app_path);
  const std::uint16_t port = request.port.value_or(PreferredLocalPort(app_path));
  TDataModule_WebServer module(make_handler(app_path));
  std::string errmsg;
  if (!module.StartWebServer(errmsg, port)) throw PackError("cannot serve: " + errmsg);
  out << module.StartPageUrl() << std::endl;
  wait_until_stopped();
  module.StopWebServer();
}

}  // namespace velumbra::packer
