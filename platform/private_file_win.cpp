#include <windows.h>
// sddl.h needs the base types from windows.h.
#include <sddl.h>

#include <stdexcept>
#include <string>

#include "platform/private_file.h"
#include "platform/win_text.h"

namespace velumbra::platform {

void WritePrivateFile(const std::string& path, ByteView content) {
  // Protected DACL: full access for the owner, nothing inherited, nobody else.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;OW)", SDDL_REVISION_1,
                                                            &descriptor, nullptr)) {
    throw std::runtime_error("cannot make a private access list: " +
                             SystemErrorText(GetLastError()));
  }
  SECURITY_ATTRIBUTES attributes{sizeof(attributes), descriptor, FALSE};
  const std::wstring wide = Utf8ToWide(path);
  HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, &attributes, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  LocalFree(descriptor);
  if (file == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("cannot create " + path + ": " + SystemErrorText(GetLastError()));
  }
  DWORD written = 0;
  const BOOL ok =
      WriteFile(file, content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  const DWORD error = GetLastError();
  CloseHandle(file);
  if (!ok || written != content.size()) {
    DeleteFileW(wide.c_str());
    throw std::runtime_error("cannot write " + path + ": " + SystemErrorText(error));
  }
}

}  // namespace velumbra::platform
