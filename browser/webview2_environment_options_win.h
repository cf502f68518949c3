// The options object handed to the loader with the profile folder. The engine reads it
// through both options interfaces; the shell sets only shared access to the profile folder
// (several processes may use one folder) and leaves the rest at the engine's defaults.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "browser/webview2_interfaces_win.h"

namespace velumbra::webview2 {

class EnvironmentOptions final : public ICoreWebView2EnvironmentOptions,
                                 public ICoreWebView2EnvironmentOptions2 {
 public:
  // A new object with one reference, owned by the caller.
  static EnvironmentOptions* Create();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override;
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override;

  HRESULT STDMETHODCALLTYPE get_ExclusiveUserDataFolderAccess(BOOL* value) override;
  HRESULT STDMETHODCALLTYPE put_ExclusiveUserDataFolderAccess(BOOL value) override;

 private:
  EnvironmentOptions() = default;
  ~EnvironmentOptions() = default;

  std::atomic<ULONG> references_{1};
  std::wstring additional_browser_arguments_;
  std::wstring language_;
  // The oldest runtime the shell works with.
  std::wstring target_compatible_browser_version_ = L"111.0.1661.44";
  BOOL allow_single_sign_on_ = FALSE;
  BOOL exclusive_user_data_folder_access_ = FALSE;
};

}  // namespace velumbra::webview2
