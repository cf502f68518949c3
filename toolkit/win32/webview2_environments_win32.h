// The WebView2 environments of this process, one per profile folder. The runtime runs one
// browser process per folder and refuses a second environment on a folder whose browser
// process was started with other options or by another runtime version (after a silent
// update, say), so every control on a folder shares the folder's environment. The table is
// process-wide because the runtime's rule is: it spans all windows of the process.
#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "browser/webview2_callback_win.h"
#include "browser/webview2_interfaces_win.h"

namespace velumbra {

using EnvironmentReady =
    std::function<void(HRESULT, const webview2::ComPtr<webview2::ICoreWebView2Environment>&)>;
using EnvironmentStart =
    std::function<HRESULT(webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*)>;

// A control's use of its folder's environment, given up when it goes. An environment no
// control uses is not handed out again: it is left to end, and counted as holding its folder
// until its browser process reports its end.
class WebView2EnvironmentUse {
 public:
  WebView2EnvironmentUse(std::string folder, unsigned id) : folder_(std::move(folder)), id_(id) {}
  ~WebView2EnvironmentUse();
  WebView2EnvironmentUse(const WebView2EnvironmentUse&) = delete;
  WebView2EnvironmentUse& operator=(const WebView2EnvironmentUse&) = delete;

 private:
  std::string folder_;
  unsigned id_;
};

// Hands the environment of `folder` to `ready` (on the UI thread, possibly before returning),
// started through `start` when no control uses one on that folder. Controls on one folder
// must agree on `exclusive`. A start that fails at once gives no use (`start` saw its result);
// a later failure is handed to `ready`.
std::unique_ptr<WebView2EnvironmentUse> AcquireWebView2Environment(const std::string& folder,
                                                                   bool exclusive,
                                                                   const EnvironmentStart& start,
                                                                   EnvironmentReady ready);

// Starts the environment of `folder` before any control asks for it; the first control that
// acquires it takes it over, made or still being made, and shares it from then on. Nothing
// when the folder has one already, or when `start` fails at once.
void ReserveWebView2Environment(const std::string& folder, bool exclusive,
                                const EnvironmentStart& start);

// True while an environment of this process on `folder` has not reported the end of its
// browser process (only environments that report it count).
bool WebView2EnvironmentHolds(const std::string& folder);

// The browser process behind `environment` has failed: the next control on its folder needs a
// new environment. Nothing when the folder's environment is already another one.
void ForgetWebView2Environment(const std::string& folder,
                               webview2::ICoreWebView2Environment* environment);

}  // namespace velumbra
