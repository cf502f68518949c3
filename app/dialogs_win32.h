// The shell's dialogs on Windows, each modal over `owner` (null before the main window
// exists) and destroyed when closed.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "app/desktop_toolkit.h"
#include "payload/option_set.h"

namespace velumbra {

// TForm_ExitPassword: returns the text entered, whether closed by "确认" or the close box.
std::string RunExitPasswordDialog(HWND owner, const OptionSet& options);

// TForm_About_Reward.
void RunAboutBox(HWND owner, const OptionSet& options);

// The clear-browsing-data dialog: kClearNothing, kClearCache or kClearCacheAndPasswords.
std::uint8_t RunClearBrowsingDataDialog(HWND owner, const OptionSet& options);

// The splash, shown over the owner; returns at once.
std::unique_ptr<SplashWindow> ShowWin32Splash(HWND owner, const OptionSet& options);

}  // namespace velumbra
