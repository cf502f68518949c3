/*
 * Asks the Windows shell to start a program with the "runas" verb, which runs it with
 * administrator rights; ShellExecuteW signals success with a value above 32.
 */
#include <windows.h>

#include <shellapi.h>

#include "platform/win_text.h"
#include "server/local_server_start.h"

namespace velumbra {

bool RunElevated(const std::string& file, const std::string& parameters) {
  const std::wstring wide_file = platform::Utf8ToWide(file);
  const std::wstring wide_parameters = platform::Utf8ToWide(parameters);
  const HINSTANCE result = ShellExecuteW(nullptr, L"runas", wide_file.c_str(),
                                         wide_parameters.c_str(), nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace velumbra
