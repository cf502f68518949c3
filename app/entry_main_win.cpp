/*
 * Windows entry point. It runs the shell's start-up sequence over a platform that shows warnings
 * as message boxes and opens no window. Where the main window would run, that platform only
 * extracts the UI archive. An exception escaping RunShell is shown in an error box and ends the
 * process with 1.
 */
#include <windows.h>

#include <exception>

#include "app/startup.h"
#include "payload/content_archive.h"
#include "platform/win_text.h"

namespace {

// Until the Win32 window layer exists the Windows shell runs the start-up sequence, copies
// its content out and ends without a window.
class WindowlessPlatform final : public velumbra::ShellPlatform, velumbra::InstanceWindows {
 public:
  void ShowWarning(const std::string& text, const std::string& caption) override {
    ::MessageBoxW(nullptr, velumbra::platform::Utf8ToWide(text).c_str(),
                  velumbra::platform::Utf8ToWide(caption).c_str(), MB_ICONWARNING | MB_OK);
  }
  std::uint32_t InitializeApplication() override { return 0; }
  // The platform serves as its own InstanceWindows.
  velumbra::InstanceWindows& Windows() override { return *this; }
  void SelectStyle(const std::string&) override {}
  void RunMainWindow(velumbra::TDataModule_WebServer&, const velumbra::OptionSet&) override {
    std::string message;
    velumbra::ExtractUIZip(message);
  }
  bool IsLiveApplicationWindow(std::uint32_t window) override {
    return ::IsWindow(reinterpret_cast<HWND>(static_cast<UINT_PTR>(window))) != FALSE;
  }
  void RestoreAndRaise(std::uint32_t) override {}
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  try {
    WindowlessPlatform platform;
    return velumbra::RunShell(platform);
  } catch (const std::exception& error) {
    ::MessageBoxW(nullptr, velumbra::platform::Utf8ToWide(error.what()).c_str(), L"Velumbra",
                  MB_ICONERROR);
    return 1;
  }
}
