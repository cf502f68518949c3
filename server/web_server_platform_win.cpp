/*
 * Supplies the Windows WebServerPlatform. The returned struct holds the URL reservation through
 * the HTTP Server API, the token elevation test, the "+" host word and the "runas" restart, each
 * as a function or value.
 */
#include <windows.h>

#include <http.h>
#include <shellapi.h>

#include <stdexcept>

#include "platform/win_text.h"
#include "server/web_server_platform.h"

namespace velumbra {
namespace {

[[noreturn]] void ThrowHttpApiError(ULONG code) {
  // TDataModule_WebServer::ReserveUrlPrefix searches what() for this prefix to tell HTTP Server
  // API failures apart from other failures.
  throw std::runtime_error("HTTP Server API Error.\r\n" + platform::SystemErrorText(code));
}

void ReserveUrlForEveryone(const std::string& prefix) {
  ULONG result = HttpInitialize(HTTPAPI_VERSION_2, HTTP_INITIALIZE_CONFIG, nullptr);
  if (result != NO_ERROR) ThrowHttpApiError(result);
  std::wstring url = platform::Utf8ToWide(prefix);
  std::wstring descriptor = L"D:(A;;GX;;;WD)";  // generic execute (register) for Everyone
  HTTP_SERVICE_CONFIG_URLACL_SET acl{};
  acl.KeyDesc.pUrlPrefix = url.data();
  acl.ParamDesc.pStringSecurityDescriptor = descriptor.data();
  result =
      HttpSetServiceConfiguration(nullptr, HttpServiceConfigUrlAclInfo, &acl, sizeof acl, nullptr);
  // HttpTerminate runs before the result is checked, so the initialization is paired even when the
  // call fails.
  HttpTerminate(HTTP_INITIALIZE_CONFIG, nullptr);
  if (result != NO_ERROR) ThrowHttpApiError(result);
}

bool ProcessHasFullToken() {
  HANDLE token = nullptr;
  // A token that cannot be opened or read counts as not full, so the module skips the reservation.
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return false;
  TOKEN_ELEVATION_TYPE type{};
  DWORD length = 0;
  const BOOL read = GetTokenInformation(token, TokenElevationType, &type, sizeof type, &length);
  CloseHandle(token);
  return read && (type == TokenElevationTypeDefault || type == TokenElevationTypeFull);
}

bool RunElevated(const std::string& file, const std::string& parameters) {
  const std::wstring wide_file = platform::Utf8ToWide(file);
  const std::wstring wide_parameters = platform::Utf8ToWide(parameters);
  const HINSTANCE result = ShellExecuteW(nullptr, L"runas", wide_file.c_str(),
                                         wide_parameters.c_str(), nullptr, SW_SHOWNORMAL);
  return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace

WebServerPlatform SystemWebServerPlatform() {
  // The values follow the struct's member order: server, reservation, token test, host word,
  // elevated run.
  return {CreateHttpServer(), ReserveUrlForEveryone, ProcessHasFullToken, "+", RunElevated};
}

std::uint16_t ShellServerPort(const std::string&) { return 80; }

}  // namespace velumbra
