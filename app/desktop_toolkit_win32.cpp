/*
 * Implements the desktop toolkit and its instance-window checks for Win32 in one object. Message
 * boxes and yes/no questions go through MessageBoxW, with the UTF-8 text widened first. Beeps go
 * to the system Beep, and window numbers are tested with IsWindow. The class can only be reached
 * through CreateWin32DesktopToolkit, and OtherInstances hands back the same object through its
 * InstanceWindows side.
 */
#include "app/desktop_toolkit_win32.h"

#include <windows.h>

#include "platform/win_text.h"

namespace velumbra {

namespace {

// Information, and any value the switch does not list, falls out of the switch to the information
// icon.
UINT IconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::Warning:
      return MB_ICONWARNING;
    case MessageKind::Error:
      return MB_ICONERROR;
    case MessageKind::Question:
      return MB_ICONQUESTION;
    case MessageKind::Information:
      break;
  }
  return MB_ICONINFORMATION;
}

// Message boxes and the instance slot's window checks so far; the windows themselves come
// with the Win32 window layer. Until then CreateMainWindow offers none.
class Win32DesktopToolkit final : public DesktopToolkit, public InstanceWindows {
 public:
  std::string ApplicationName() override { return "Velumbra"; }

  // With a null owner, the box belongs to no window of the program.
  void ShowMessage(MessageKind kind, const std::string& text, const std::string& caption) override {
    ::MessageBoxW(nullptr, platform::Utf8ToWide(text).c_str(),
                  platform::Utf8ToWide(caption).c_str(), IconOf(kind) | MB_OK);
  }

  // default_no makes the second button, No, the one Enter picks. Only an IDYES result counts as
  // Yes, so any other return value, a failed call included, reads as No.
  bool AskYesNo(MessageKind icon, const std::string& text, const std::string& caption,
                bool default_no) override {
    const UINT default_button = default_no ? MB_DEFBUTTON2 : MB_DEFBUTTON1;
    return ::MessageBoxW(nullptr, platform::Utf8ToWide(text).c_str(),
                         platform::Utf8ToWide(caption).c_str(),
                         IconOf(icon) | MB_YESNO | default_button) == IDYES;
  }

  void Beep(int frequency_hz, int duration_ms) override {
    ::Beep(static_cast<DWORD>(frequency_hz), static_cast<DWORD>(duration_ms));
  }

  std::uint32_t CreateApplicationWindow(std::function<void()>) override { return 0; }
  InstanceWindows& OtherInstances() override { return *this; }

  // For example 0x8000ABCD becomes a negative int32 and so a LONG_PTR whose upper 32 bits are all
  // ones. On 32-bit Windows the casts leave the bits unchanged.
  bool IsLiveApplicationWindow(std::uint32_t window) override {
    // Window handles are 32-bit values that 64-bit Windows sign-extends (LongToHandle).
    const auto handle = static_cast<LONG_PTR>(static_cast<std::int32_t>(window));
    return ::IsWindow(reinterpret_cast<HWND>(handle)) != FALSE;
  }
  void RestoreAndRaise(std::uint32_t) override {}

  std::unique_ptr<MainWindowView> CreateMainWindow(const std::string&) override { return {}; }
  void RunMessageLoop() override {}
  void QuitSoon() override {}
  std::unique_ptr<UiTimer> StartTimer(std::chrono::milliseconds, std::function<bool()>) override {
    return {};
  }
  std::unique_ptr<TrayIcon> CreateTrayIcon(std::int32_t,
                                           std::function<void(TrayMenuCommand)>) override {
    return {};
  }
  std::unique_ptr<HotKeyRegistrar> CreateHotKeyRegistrar(HotKeyPressed) override { return {}; }
  std::string AskExitPasswordText(const OptionSet&) override { return {}; }
  void ShowAboutBox(const OptionSet&) override {}
  std::uint8_t AskClearBrowsingData(const OptionSet&) override { return 0; }
  std::unique_ptr<SplashWindow> ShowSplash(const OptionSet&) override { return {}; }
  void PostNewVersionMessage(std::function<void()>) override {}
  void ShowWhatsNew(const OptionSet&, const WhatsNewTexts&) override {}
  std::unique_ptr<UpdateProgressWindow> ShowUpdateProgress(const OptionSet&,
                                                           const UpdateProgressTexts&,
                                                           std::function<void()>) override {
    return {};
  }
};

}  // namespace

// Hands out the toolkit through its DesktopToolkit base, and the caller owns it.
std::unique_ptr<DesktopToolkit> CreateWin32DesktopToolkit() {
  return std::make_unique<Win32DesktopToolkit>();
}

}  // namespace velumbra
