// The main window on Windows: a top-level window owned by the hidden application window (so
// its taskbar button is the application window's), with the single browser or a tab control
// of browser pages filling its client area.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>

#include "app/main_window_view.h"
#include "toolkit/win32/web_view_win32.h"

namespace velumbra {

// Window message 1030, the new-version message: it tells the main window to run what the
// toolkit has queued for the UI thread, the online update's announcement among it.
inline constexpr UINT kNewVersionMessage = WM_USER + 6;

// `application_window` owns the main window and carries the taskbar button; the browsers
// of the window and of its tab pages reach the engine through `engine`. Message 1030 runs
// `on_new_version_message`.
std::unique_ptr<MainWindowView> CreateWin32MainWindow(HWND application_window,
                                                      const std::string& style_name,
                                                      WebView2Engine engine,
                                                      std::function<void()> on_new_version_message);

// The window handle behind a view made by CreateWin32MainWindow.
HWND Win32MainWindowHandle(const MainWindowView& view);

}  // namespace velumbra
