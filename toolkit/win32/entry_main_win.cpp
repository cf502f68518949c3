/*
 * Builds the Win32 desktop toolkit and runs the shell on it; an exception escaping either shows
 * its message in an error box and exits with code 1.
 */
#include <windows.h>

#include <exception>

#include "app/startup.h"
#include "platform/win_text.h"
#include "toolkit/win32/desktop_toolkit_win32.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  try {
    const auto toolkit = velumbra::CreateWin32DesktopToolkit();
    return velumbra::RunShell(*toolkit);
  } catch (const std::exception& error) {
    ::MessageBoxW(nullptr, velumbra::platform::Utf8ToWide(error.what()).c_str(), L"Velumbra",
                  MB_ICONERROR);
    return 1;
  }
}
