// COM objects for the engine's completion and event handler interfaces, each forwarding its
// Invoke to a function. The engine holds its own references; the function keeps whatever it
// captured alive until the last one goes.
#pragma once

#include <windows.h>

#include <functional>
#include <type_traits>
#include <utility>

#include "browser/com_object_win.h"
#include "browser/webview2_interfaces_win.h"

namespace velumbra::webview2 {

template <typename Interface, typename... Arguments>
class Callback final : public ComObject<Interface, Interface::kIid> {
 public:
  using Function = std::function<HRESULT(Arguments...)>;

  // A new handler with one reference, owned by the caller (see MakeCallback).
  static Callback* Create(Function function) { return new Callback(std::move(function)); }

  HRESULT STDMETHODCALLTYPE Invoke(Arguments... arguments) override {
    return function_(arguments...);
  }

 private:
  explicit Callback(Function function) : function_(std::move(function)) {}
  ~Callback() override = default;

  Function function_;
};

// A reference to a COM object, released when it goes.
template <typename Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Takes over a reference the caller already holds.
  static ComPtr Adopt(Interface* raw) {
    ComPtr result;
    result.raw_ = raw;
    return result;
  }
  // Adds a reference of its own.
  static ComPtr Share(Interface* raw) {
    if (raw != nullptr) raw->AddRef();
    return Adopt(raw);
  }
  ComPtr(const ComPtr& other) : raw_(other.raw_) {
    if (raw_ != nullptr) raw_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : raw_(std::exchange(other.raw_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(raw_, other.raw_);
    return *this;
  }
  ~ComPtr() {
    if (raw_ != nullptr) raw_->Release();
  }

  Interface* get() const { return raw_; }
  Interface* operator->() const { return raw_; }
  explicit operator bool() const { return raw_ != nullptr; }
  // For out parameters: drops the current reference first.
  Interface** Receive() {
    *this = nullptr;
    return &raw_;
  }

  // The object's `Other` interface; empty when it has none.
  template <typename Other>
  ComPtr<Other> As() const {
    ComPtr<Other> other;
    if (raw_ != nullptr) {
      raw_->QueryInterface(Other::kIid, reinterpret_cast<void**>(other.Receive()));
    }
    return other;
  }

 private:
  Interface* raw_ = nullptr;
};

// MakeCallback<Interface, Arguments...>(lambda): the arguments are named, never deduced.
template <typename Interface, typename... Arguments>
ComPtr<Interface> MakeCallback(
    std::type_identity_t<std::function<HRESULT(Arguments...)>> function) {
  return ComPtr<Interface>::Adopt(Callback<Interface, Arguments...>::Create(std::move(function)));
}

}  // namespace velumbra::webview2
