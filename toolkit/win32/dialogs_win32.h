// The shell's dialogs on Windows, each drawn from its description, modal over `owner` (null
// before the main window exists) and destroyed when closed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/desktop_toolkit.h"

namespace velumbra {

// TForm_ExitPassword: returns the text entered, whether closed by "确认" or the close box.
std::string RunExitPasswordDialog(HWND owner, const ExitPasswordDescription& dialog);

// TForm_About_Reward.
void RunAboutBox(HWND owner, const AboutBoxDescription& about);

// The clear-browsing-data dialog: kClearNothing, kClearCache or kClearCacheAndPasswords.
std::uint8_t RunClearBrowsingDataDialog(HWND owner, const ClearDataDescription& dialog);

// The splash, shown over the owner; returns at once.
std::unique_ptr<SplashWindow> ShowWin32Splash(HWND owner, const SplashDescription& splash);

// TForm_WhatsNew: returns once closed, by its button or in any other way.
void RunWhatsNewDialog(HWND owner, const WhatsNewDescription& dialog);

// The update download's progress window, not modal; returns at once. Its Cancel button and
// its close box call `on_cancel` once.
std::unique_ptr<UpdateProgressWindow> ShowWin32UpdateProgress(
    HWND owner, const UpdateProgressDescription& window, std::function<void()> on_cancel);

}  // namespace velumbra
