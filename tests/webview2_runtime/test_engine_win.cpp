// The engine library of the test runtime, started by the loader as an installed runtime's
// engine would be. So far it records how it was started (profile folder, shared or exclusive
// profile access) for the tests to read back, and reports to the caller's handler that it
// offers no environment yet.
#include <windows.h>

#include <string>

#include "browser/webview2_interfaces_win.h"

namespace {

using velumbra::webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
using velumbra::webview2::ICoreWebView2EnvironmentOptions2;

struct EngineStart {
  int count = 0;
  std::wstring user_data_folder;
  BOOL exclusive_access = -1;  // -1: the options did not say
};

EngineStart& LastStart() {
  static EngineStart start;
  return start;
}

}  // namespace

extern "C" {

HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    BOOL, int, PCWSTR user_data_folder, IUnknown* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  EngineStart& start = LastStart();
  ++start.count;
  start.user_data_folder = user_data_folder != nullptr ? user_data_folder : L"";
  start.exclusive_access = -1;
  ICoreWebView2EnvironmentOptions2* options2 = nullptr;
  if (options != nullptr &&
      SUCCEEDED(options->QueryInterface(ICoreWebView2EnvironmentOptions2::kIid,
                                        reinterpret_cast<void**>(&options2)))) {
    BOOL exclusive = FALSE;
    if (SUCCEEDED(options2->get_ExclusiveUserDataFolderAccess(&exclusive))) {
      start.exclusive_access = exclusive;
    }
    options2->Release();
  }
  // Started: the outcome goes to the handler, the call itself succeeds.
  handler->Invoke(E_NOTIMPL, nullptr);
  return S_OK;
}

// For the tests: how often the engine was started, and the last start's profile folder and
// access option.
int STDAPICALLTYPE TestEngineLastStart(wchar_t* user_data_folder, int capacity,
                                       BOOL* exclusive_access) {
  const EngineStart& start = LastStart();
  lstrcpynW(user_data_folder, start.user_data_folder.c_str(), capacity);
  *exclusive_access = start.exclusive_access;
  return start.count;
}

}  // extern "C"
