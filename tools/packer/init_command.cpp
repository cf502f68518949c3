#include "tools/packer/init_command.h"

#include <filesystem>
#include <fstream>
#include <string_view>

#include "platform/utf8_path.h"
#include "tools/packer/options_schema.h"
#include "tools/packer/pack_errors.h"

namespace velumbra::packer {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kIndexHtml = R"(<!DOCTYPE html>
<html lang="en">
<head>
  <meta charset="utf-8">
  <title>My Velumbra app</title>
  <style>
    body { font-family: sans-serif; margin: 2em; }
    .ready { color: #1b7a3a; }
    .absent { color: #9a5b00; }
  </style>
</head>
<body>
  <h1>My Velumbra app</h1>
  <p id="host-object">Host object: checking…</p>
  <p id="module-status">Module script: not run</p>
  <p><button id="close" disabled>Close the program</button></p>
  <script type="module" src="main.mjs"></script>
</body>
</html>
)";

constexpr std::string_view kMainModule =
    R"(// The shell offers the host object "Demo" to pages when EX_Supports_API is on.
const hostObjects = window.chrome?.webview?.hostObjects;

function show(id, text, className) {
  const line = document.getElementById(id);
  line.textContent = text;
  line.className = className;
}

show('module-status', `Module script: running, served from ${location.origin}`, 'ready');
if (hostObjects?.Demo) {
  show('host-object', 'Host object: chrome.webview.hostObjects.Demo is here', 'ready');
  const close = document.getElementById('close');
  close.disabled = false;
  close.addEventListener('click', () => hostObjects.Demo.CloseProgram());
} else {
  show('host-object', 'Host object: absent (EX_Supports_API is off)', 'absent');
}
)";

constexpr std::string_view kOptionsJson = R"({
  "$schema": "./options.schema.json",
  "EX_Title_String": "My Velumbra app",
  "EX_SoftName": "My Velumbra app",
  "EX_Version": "1.0.0",
  "EX_Company": "",
  "EX_Language_ID": 2,
  "EX_Init_Width": 1024,
  "EX_init_Height": 720,
  "EX_Init_Pos_Center": true,
  "EX_Title_MinButton": true,
  "EX_Title_MaxButton": true,
  "EX_WindowResize": true,
  "EX_Title_Theme": "Sky",
  "EX_AboutDialog": true,
  "EX_ReturnMenu": true,
  "EX_Scroll_Wheel_Zoom": true,
  "EX_Supports_API": true,
  "EX_Hotkey": "Ctrl+Alt+H"
}
)";

constexpr std::string_view kReadme = R"(# My Velumbra app

- `content/` is the app: `index.html` is its start page, `main.mjs` its module script.
- `options.json` holds the window and shell options; `options.schema.json` lets editors
  complete and check them (`velumbra-pack schema --markdown` prints the reference).

Pack it with a built shell (the Linux `velumbra` or the Windows `velumbra.exe`) and run it:

    velumbra-pack pack --shell SHELL --content content --options options.json --output my-app
    ./my-app

While you work on it, run the folder in the shell without packing: a saved file reloads the
page, a saved `options.json` restarts the shell, and problems print in the terminal:

    velumbra-pack dev --content content --options options.json

`velumbra-pack inspect my-app` shows the options as the shell reads them.
)";

void WriteText(const fs::path& path, std::string_view text) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  file.close();
  if (!file) throw PackError("cannot write " + platform::PathToUtf8(path));
}

void RequireEmptyFolder(const fs::path& folder, const std::string& name) {
  std::error_code error;
  if (!fs::exists(folder, error)) {
    fs::create_directories(folder, error);
    if (error) throw PackError("cannot create " + name + ": " + error.message());
    return;
  }
  if (!fs::is_directory(folder, error)) throw PackError(name + " is not a folder");
  if (!fs::is_empty(folder, error)) {
    throw PackError(name + " is not empty; init writes only into a new or empty folder");
  }
}

}  // namespace

void WriteStarterApp(const std::string& folder) {
  const fs::path root = platform::PathFromUtf8(folder);
  RequireEmptyFolder(root, folder);
  fs::create_directories(root / "content");
  WriteText(root / "content" / "index.html", kIndexHtml);
  WriteText(root / "content" / "main.mjs", kMainModule);
  WriteText(root / "options.json", kOptionsJson);
  WriteText(root / "options.schema.json", OptionsSchemaJson());
  WriteText(root / "README.md", kReadme);
}

}  // namespace velumbra::packer
