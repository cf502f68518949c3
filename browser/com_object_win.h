// The IUnknown side of the shell's own COM objects: the creator's one reference, the object
// deleted with its last, and QueryInterface answering IUnknown and the listed interfaces with
// the one interface pointer the object has.
#pragma once

#include <windows.h>
// IUnknown and its id need the base types from windows.h.
#include <unknwn.h>

#include <atomic>

namespace velumbra {

// `Interface` is the object's most derived COM interface; `kAnsweredIids` are the ids it
// answers besides IUnknown (that interface and the ones it derives from).
template <typename Interface, const IID&... kAnsweredIids>
class ComObject : public Interface {
 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid != IID_IUnknown && ((iid != kAnsweredIids) && ...)) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<Interface*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ComObject() = default;
  // Only Release ends an object; the interface's slots stay first in its table.
  virtual ~ComObject() = default;

 private:
  std::atomic<ULONG> references_{1};
};

}  // namespace velumbra
