// The browser control while no engine can be hosted: it keeps its settings like the real
// control and fails activation as a machine without the WebView2 runtime does, so every
// window around it behaves as it will with the engine.
#include <stdexcept>
#include <string>
#include <utility>

#include "browser/browser_control_win32.h"

namespace velumbra {

namespace {

constexpr const wchar_t* kHostClass = L"VelumbraBrowserHost";
constexpr const char* kRuntimeMissing = "WebView2 Runtime 111.0.1661.44 or higher is required";

// The page form's cream background (RGB 255, 251, 240) shows where the engine would be.
void RegisterHostClass() {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof(existing);
  if (::GetClassInfoExW(::GetModuleHandleW(nullptr), kHostClass, &existing)) return;
  WNDCLASSEXW host{};
  host.cbSize = sizeof(host);
  host.lpfnWndProc = ::DefWindowProcW;
  host.hInstance = ::GetModuleHandleW(nullptr);
  host.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  host.hbrBackground = ::CreateSolidBrush(RGB(255, 251, 240));
  host.lpszClassName = kHostClass;
  ::RegisterClassExW(&host);
}

class MissingRuntimeBrowser final : public Win32BrowserControl {
 public:
  explicit MissingRuntimeBrowser(HWND parent) {
    RegisterHostClass();
    host_ = ::CreateWindowExW(0, kHostClass, L"WebView", WS_CHILD | WS_CLIPCHILDREN, 0, 0, 0, 0,
                              parent, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (host_ == nullptr) throw std::runtime_error("Cannot create the browser's window");
  }
  ~MissingRuntimeBrowser() override {
    if (::IsWindow(host_)) ::DestroyWindow(host_);
  }
  MissingRuntimeBrowser(const MissingRuntimeBrowser&) = delete;
  MissingRuntimeBrowser& operator=(const MissingRuntimeBrowser&) = delete;

  HWND Host() const override { return host_; }

  void SetDataFolder(const std::string&) override {}
  void SetDataFolderExclusive(bool) override {}
  void SetPrivateMode(bool) override {}
  void SetUri(const std::string& uri) override { uri_ = uri; }
  std::string CurrentUri() const override { return uri_; }

  void SetActive(bool active) override {
    if (active) throw std::runtime_error(kRuntimeMissing);
  }
  bool IsActive() const override { return false; }
  void SetVisible(bool visible) override { ::ShowWindow(host_, visible ? SW_SHOW : SW_HIDE); }

  void ApplySettings(const BrowserSettings&) override {}
  void AddHostObject(const std::string&, std::shared_ptr<TmyAutomation>) override {
    throw std::runtime_error(kRuntimeMissing);
  }
  void ClearBrowsingData(BrowsingDataKinds, std::function<void()>) override {}
  std::string DocumentTitle() const override { return {}; }
  void SetEvents(BrowserEvents events) override { events_ = std::move(events); }

 private:
  HWND host_ = nullptr;
  std::string uri_;
  BrowserEvents events_;
};

}  // namespace

std::unique_ptr<Win32BrowserControl> CreateWin32BrowserControl(HWND parent) {
  return std::make_unique<MissingRuntimeBrowser>(parent);
}

}  // namespace velumbra
