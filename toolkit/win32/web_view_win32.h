// The browser control on Windows: a WebView2 controller inside a parent window, driven on the
// UI thread. Options are fixed while inactive; activation checks the installed runtime through
// the loader, then makes the environment and the controller asynchronously and reports
// OnActive once the web view exists. The engine calls back through the thread's message loop.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "browser/browser_control.h"
#include "browser/webview2_interfaces_win.h"

namespace velumbra {

class Win32BrowserControl : public BrowserControl {
 public:
  // Where the engine's window sits inside the parent, in client coordinates.
  virtual void SetBounds(const RECT& bounds) = 0;
  // Keyboard focus into the page.
  virtual void Focus() = 0;
  // The parent window moved on the screen: the engine's pop-ups and lists follow it.
  virtual void NotifyParentMoved() = 0;
  // Whether the window shows this control now (not hidden, not minimised, not a background
  // tab); the engine renders only while this and SetVisible both say so.
  virtual void SetShownByWindow(bool shown) = 0;
};

// How a control reaches the engine: the runtime check and the environment's creation. The
// shell's own goes through the loader library; tests give an engine of their own.
struct WebView2Engine {
  // Raises the activation error (the runtime-required text, or a load failure).
  std::function<void()> require_supported_runtime;
  std::function<HRESULT(const std::string& user_data_folder,
                        webview2::ICoreWebView2EnvironmentOptions* options,
                        webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*)>
      create_environment;
  // PNG bytes of a menu icon resource; empty when there is none.
  std::function<std::string(const std::string& resource_name)> icon;
  // Shows an error that escaped an engine callback; unset: the default error box.
  std::function<void(const std::string& text)> report_error;
};

// The engine as the shell reaches it: the loader library at `loader_path` (the start-up
// values' engine_loader_path), loaded at the first activation; icons from the resources.
WebView2Engine LoaderEngine(const std::string& loader_path);

// Starts, through `engine`, the environment a control on `folder` with `exclusive` access will
// use, before any control exists (UI thread only); the first such control takes it over, made
// or still being made. Nothing starts when the runtime is missing or too old, or the start
// fails: the control's activation then meets that and reports it as before.
void StartWebView2EnvironmentEarly(const WebView2Engine& engine, const std::string& folder,
                                   bool exclusive);

std::unique_ptr<Win32BrowserControl> CreateWin32BrowserControl(HWND parent, const RECT& bounds,
                                                               WebView2Engine engine);

}  // namespace velumbra
