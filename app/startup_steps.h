// The start-up steps that the session runs between the main window's creation and its first
// showing, besides the content copy (ExtractUIZip) and the engine folder
// (PrepareEngineFolder): the server start, the start URL and the autostart entry.
#pragma once

#include <functional>
#include <string>

#include "app/shell_services.h"
#include "app/startup_values.h"
#include "payload/option_set.h"
#include "platform/autostart_store.h"
#include "server/local_server_start.h"
#include "server/web_server_module.h"

namespace velumbra {

// Starts the local server on the start-up values' port under a fresh RunSegment. When it does
// not start, `prompt` asks whether to set the server up with administrator rights; on Yes the
// program is run elevated and, when the system accepts, `terminate_application` is called.
// True when the server listens.
bool StartServer(TDataModule_WebServer& web_server, const OptionSet& options,
                 const StartupValues& values, UserPrompt& prompt,
                 const std::function<void()>& terminate_application);

// The page the browser opens first: the served start page, or EX_Web_URL_File in URL mode.
std::string StartUrl(const OptionSet& options, const TDataModule_WebServer& web_server);

// Brings the executable's autostart entry in line with EX_Autostartonboot; a failed change is
// shown in the plain message box and start-up goes on.
void AlignAutostartEntry(platform::AutostartStore& store, const OptionSet& options,
                         const std::string& executable_path, ShellMessages& messages);

}  // namespace velumbra
