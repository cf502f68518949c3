#include "browser/host_object_dispatch_win.h"

#include <oleauto.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "browser/com_object_win.h"
#include "platform/win_text.h"

namespace velumbra {

namespace {

std::wstring OwnExecutablePath() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) return std::wstring(path.data(), length);
    path.resize(path.size() * 2);
  }
}

class HostObjectDispatch final : public ComObject<ImyAutomation, IID_IDispatch, kImyAutomationIid> {
 public:
  HostObjectDispatch(ITypeInfo* dispatch_info, ITypeInfo* type_info,
                     std::shared_ptr<TmyAutomation> automation, CurrentSource current_source)
      : dispatch_info_(dispatch_info),
        type_info_(type_info),
        automation_(std::move(automation)),
        current_source_(std::move(current_source)) {}

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  // The dispatch description: callers (the engine among them) tell methods from properties
  // by it.
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    if (info == nullptr) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    dispatch_info_->AddRef();
    *info = dispatch_info_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    return ::DispGetIDsOfNames(type_info_, names, count, ids);
  }
  // A refused caller learns nothing: not even whether the member exists.
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* parameters,
                                   VARIANT* result, EXCEPINFO* exception,
                                   UINT* argument_error) override {
    if (iid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
    if (!automation_->Admits(Caller())) return E_ACCESSDENIED;
    // Surplus arguments are refused here too: not every system's DispInvoke counts them.
    for (const HostMethod& method : HostMethods()) {
      if (method.dispatch_id == id && parameters != nullptr &&
          parameters->cArgs != method.parameter_count) {
        return DISP_E_BADPARAMCOUNT;
      }
    }
    return ::DispInvoke(static_cast<ImyAutomation*>(this), type_info_, id, flags, parameters,
                        result, exception, argument_error);
  }

  HRESULT STDMETHODCALLTYPE CloseProgram() override { return Call("CloseProgram", {}); }
  HRESULT STDMETHODCALLTYPE PowerOff() override { return Call("PowerOff", {}); }
  HRESULT STDMETHODCALLTYPE LogOff() override { return Call("LogOff", {}); }
  HRESULT STDMETHODCALLTYPE Reboot() override { return Call("Reboot", {}); }
  HRESULT STDMETHODCALLTYPE ChangeSkin(BSTR name) override {
    return Call("ChangeSkin", {name != nullptr ? platform::WideToUtf8(name) : std::string()});
  }

 private:
  ~HostObjectDispatch() override {
    dispatch_info_->Release();
    type_info_->Release();
  }

  // The engine offers this object to the top-level document only (frames have host objects
  // of their own, and this one is never given to them), so the caller is the document the
  // view shows at this moment.
  HostCaller Caller() const {
    HostCaller caller;
    caller.origin = OriginOfUrl(current_source_ ? current_source_() : std::string());
    caller.top_level_document = true;
    return caller;
  }

  // The methods are reachable through the interface's own slots as well, so each checks the
  // caller itself.
  HRESULT Call(const char* method, const std::vector<std::string>& arguments) {
    const auto automation = automation_;  // alive through a call that closes the view
    try {
      const HostCallResult result = automation->Invoke(method, arguments, Caller());
      return result.succeeded ? S_OK : E_ACCESSDENIED;
    } catch (...) {
      // An error inside a method becomes a failure of the call, never an unwinding into the
      // engine.
      return E_FAIL;
    }
  }

  ITypeInfo* dispatch_info_;
  // The interface description, which lays out the slots the calls go through.
  ITypeInfo* type_info_;
  std::shared_ptr<TmyAutomation> automation_;
  CurrentSource current_source_;
};

}  // namespace

ITypeInfo* LoadHostObjectDispatchTypeInfo() {
  ITypeLib* library = nullptr;
  // TYPELIB resource 1 of the executable; nothing goes into the registry.
  HRESULT loaded = ::LoadTypeLibEx(OwnExecutablePath().c_str(), REGKIND_NONE, &library);
  if (FAILED(loaded)) {
    throw std::runtime_error("The type library of the host object cannot be loaded: " +
                             platform::SystemErrorText(static_cast<unsigned long>(loaded)));
  }
  ITypeInfo* info = nullptr;
  loaded = library->GetTypeInfoOfGuid(kImyAutomationIid, &info);
  library->Release();
  if (FAILED(loaded)) {
    throw std::runtime_error("The type library carries no ImyAutomation: " +
                             platform::SystemErrorText(static_cast<unsigned long>(loaded)));
  }
  // A dual interface is found as its dispatch description.
  return info;
}

ITypeInfo* LoadHostObjectTypeInfo() {
  ITypeInfo* info = LoadHostObjectDispatchTypeInfo();
  // The calls go through the slots, which the dual interface's interface description lays out.
  TYPEATTR* attributes = nullptr;
  if (SUCCEEDED(info->GetTypeAttr(&attributes))) {
    const bool dispatch_side = attributes->typekind == TKIND_DISPATCH;
    info->ReleaseTypeAttr(attributes);
    HREFTYPE interface_side = 0;
    ITypeInfo* slots = nullptr;
    if (dispatch_side &&
        SUCCEEDED(info->GetRefTypeOfImplType(static_cast<UINT>(-1), &interface_side)) &&
        SUCCEEDED(info->GetRefTypeInfo(interface_side, &slots))) {
      info->Release();
      info = slots;
    }
  }
  return info;
}

ImyAutomation* CreateHostObjectDispatch(std::shared_ptr<TmyAutomation> automation,
                                        CurrentSource current_source) {
  if (!automation) throw std::invalid_argument("No host object");
  ITypeInfo* dispatch_info = LoadHostObjectDispatchTypeInfo();
  ITypeInfo* type_info = nullptr;
  try {
    type_info = LoadHostObjectTypeInfo();
  } catch (...) {
    dispatch_info->Release();
    throw;
  }
  return new HostObjectDispatch(dispatch_info, type_info, std::move(automation),
                                std::move(current_source));
}

}  // namespace velumbra
