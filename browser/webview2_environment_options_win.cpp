#include "browser/webview2_environment_options_win.h"

#include <objbase.h>

#include <cstring>

namespace velumbra::webview2 {

namespace {

// Strings handed out belong to the caller, who frees them with CoTaskMemFree.
HRESULT CopyOut(const std::wstring& text, LPWSTR* value) {
  if (value == nullptr) return E_POINTER;
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  *value = static_cast<LPWSTR>(::CoTaskMemAlloc(bytes));
  if (*value == nullptr) return E_OUTOFMEMORY;
  std::memcpy(*value, text.c_str(), bytes);
  return S_OK;
}

HRESULT CopyIn(LPCWSTR value, std::wstring& text) {
  text = value != nullptr ? value : L"";
  return S_OK;
}

HRESULT FlagOut(BOOL flag, BOOL* value) {
  if (value == nullptr) return E_POINTER;
  *value = flag;
  return S_OK;
}

}  // namespace

EnvironmentOptions* EnvironmentOptions::Create() { return new EnvironmentOptions(); }

HRESULT EnvironmentOptions::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == ICoreWebView2EnvironmentOptions::kIid) {
    *object = static_cast<ICoreWebView2EnvironmentOptions*>(this);
  } else if (iid == ICoreWebView2EnvironmentOptions2::kIid) {
    *object = static_cast<ICoreWebView2EnvironmentOptions2*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG EnvironmentOptions::AddRef() { return ++references_; }

ULONG EnvironmentOptions::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT EnvironmentOptions::get_AdditionalBrowserArguments(LPWSTR* value) {
  return CopyOut(additional_browser_arguments_, value);
}
HRESULT EnvironmentOptions::put_AdditionalBrowserArguments(LPCWSTR value) {
  return CopyIn(value, additional_browser_arguments_);
}
HRESULT EnvironmentOptions::get_Language(LPWSTR* value) { return CopyOut(language_, value); }
HRESULT EnvironmentOptions::put_Language(LPCWSTR value) { return CopyIn(value, language_); }
HRESULT EnvironmentOptions::get_TargetCompatibleBrowserVersion(LPWSTR* value) {
  return CopyOut(target_compatible_browser_version_, value);
}
HRESULT EnvironmentOptions::put_TargetCompatibleBrowserVersion(LPCWSTR value) {
  return CopyIn(value, target_compatible_browser_version_);
}
HRESULT EnvironmentOptions::get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) {
  return FlagOut(allow_single_sign_on_, allow);
}
HRESULT EnvironmentOptions::put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) {
  allow_single_sign_on_ = allow;
  return S_OK;
}
HRESULT EnvironmentOptions::get_ExclusiveUserDataFolderAccess(BOOL* value) {
  return FlagOut(exclusive_user_data_folder_access_, value);
}
HRESULT EnvironmentOptions::put_ExclusiveUserDataFolderAccess(BOOL value) {
  exclusive_user_data_folder_access_ = value;
  return S_OK;
}

}  // namespace velumbra::webview2
