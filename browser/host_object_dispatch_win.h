// The host object "Demo" as the engine receives it: a COM object with the dual interface
// ImyAutomation, whose IDispatch side is answered from the type library this executable
// carries as TYPELIB 1. Every call first asks who is calling: only the application's own
// origin in the view's top-level document, as the view shows it at the time of the call.
#pragma once

#include <oaidl.h>
#include <windows.h>

#include <functional>
#include <memory>
#include <string>

#include "browser/host_object.h"

namespace velumbra {

// {56E4B984-8338-4EB5-8A12-AE2FDB29F381}
inline constexpr GUID kImyAutomationIid = {
    0x56E4B984, 0x8338, 0x4EB5, {0x8A, 0x12, 0xAE, 0x2F, 0xDB, 0x29, 0xF3, 0x81}};
// {20CCA000-0D14-4127-ADA2-9B85CE6B01C2}
inline constexpr GUID kMyAutomationClassId = {
    0x20CCA000, 0x0D14, 0x4127, {0xAD, 0xA2, 0x9B, 0x85, 0xCE, 0x6B, 0x01, 0xC2}};
// {8E302E08-4BE0-4363-B953-6CB549583EA6}, version 1.0
inline constexpr GUID kBaseAppLibraryId = {
    0x8E302E08, 0x4BE0, 0x4363, {0xB9, 0x53, 0x6C, 0xB5, 0x49, 0x58, 0x3E, 0xA6}};

// The interface of the type library, slot for slot after IDispatch's seven.
struct ImyAutomation : public IDispatch {
  virtual HRESULT STDMETHODCALLTYPE CloseProgram() = 0;
  virtual HRESULT STDMETHODCALLTYPE PowerOff() = 0;
  virtual HRESULT STDMETHODCALLTYPE LogOff() = 0;
  virtual HRESULT STDMETHODCALLTYPE Reboot() = 0;
  virtual HRESULT STDMETHODCALLTYPE ChangeSkin(BSTR name) = 0;
};

// The address of the document the view shows now; empty once the view is gone.
using CurrentSource = std::function<std::string()>;

// The type information of ImyAutomation from this executable's TYPELIB 1 resource, with one
// reference for the caller: its interface description (the slots), and its dispatch
// description (members as methods and properties, what GetTypeInfo hands out). Raise when the
// executable carries no usable type library.
ITypeInfo* LoadHostObjectTypeInfo();
ITypeInfo* LoadHostObjectDispatchTypeInfo();

// A new object with one reference, owned by the caller.
ImyAutomation* CreateHostObjectDispatch(std::shared_ptr<TmyAutomation> automation,
                                        CurrentSource current_source);

}  // namespace velumbra
