// The Windows browser control against a fake engine in this process: each fake engine object
// writes what it is asked into one shared call log, and the test completes the engine's
// asynchronous steps itself, as the message loop would.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cwchar>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "browser/context_menu_rules.h"
#include "browser/host_object.h"
#include "browser/webview2_callback_win.h"
#include "browser/webview2_runtime_version.h"
#include "platform/win_text.h"
#include "tests/unit/webview2_unimplemented_win.h"
#include "toolkit/win32/ui_wait_win32.h"
#include "toolkit/win32/web_view_win32.h"

namespace velumbra {
namespace {

using webview2::ComPtr;
using webview2::ContextMenuItemKind;
using webview2::DownloadDialogCornerAlignment;
using webview2::ICoreWebView2;
using webview2::ICoreWebView2_13;
using webview2::ICoreWebView2AcceleratorKeyPressedEventArgs;
using webview2::ICoreWebView2AcceleratorKeyPressedEventHandler;
using webview2::ICoreWebView2ClearBrowsingDataCompletedHandler;
using webview2::ICoreWebView2ContextMenuItem;
using webview2::ICoreWebView2ContextMenuItemCollection;
using webview2::ICoreWebView2ContextMenuRequestedEventArgs;
using webview2::ICoreWebView2ContextMenuRequestedEventHandler;
using webview2::ICoreWebView2Controller;
using webview2::ICoreWebView2ControllerOptions;
using webview2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler;
using webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;
using webview2::ICoreWebView2CustomItemSelectedEventHandler;
using webview2::ICoreWebView2DocumentTitleChangedEventHandler;
using webview2::ICoreWebView2DOMContentLoadedEventHandler;
using webview2::ICoreWebView2Environment10;
using webview2::ICoreWebView2EnvironmentOptions;
using webview2::ICoreWebView2EnvironmentOptions2;
using webview2::ICoreWebView2NewWindowRequestedEventArgs;
using webview2::ICoreWebView2NewWindowRequestedEventHandler;
using webview2::ICoreWebView2Profile;
using webview2::ICoreWebView2Profile2;
using webview2::ICoreWebView2Settings;
using webview2::ICoreWebView2Settings6;
using webview2::testing::Unimplemented;

using Log = std::vector<std::string>;

std::string Text(LPCWSTR text) { return text != nullptr ? platform::WideToUtf8(text) : ""; }

HRESULT CopyOut(const std::string& text, LPWSTR* value) {
  const std::wstring wide = platform::Utf8ToWide(text);
  *value = static_cast<LPWSTR>(::CoTaskMemAlloc((wide.size() + 1) * sizeof(wchar_t)));
  wcscpy(*value, wide.c_str());
  return S_OK;
}

template <typename Interface>
ComPtr<Interface> Keep(Interface* handler) {
  return ComPtr<Interface>::Share(handler);
}

class FakeSettings final : public Unimplemented<ICoreWebView2Settings6> {
 public:
  explicit FakeSettings(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL v) override { return Put("StatusBar", v); }
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL v) override {
    return Put("ZoomControl", v);
  }
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR v) override {
    log_->push_back("UserAgent=" + Text(v));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsPasswordAutosaveEnabled(BOOL v) override {
    return Put("PasswordAutosave", v);
  }
  HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL v) override {
    return Put("GeneralAutofill", v);
  }
  HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL v) override { return Put("PinchZoom", v); }
  HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL v) override {
    return Put("SwipeNavigation", v);
  }

 private:
  HRESULT Put(const char* name, BOOL value) {
    log_->push_back(std::string(name) + "=" + std::to_string(value));
    return S_OK;
  }
  std::shared_ptr<Log> log_;
};

class FakeProfile final : public Unimplemented<ICoreWebView2Profile2> {
 public:
  explicit FakeProfile(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  HRESULT STDMETHODCALLTYPE
  ClearBrowsingData(webview2::BrowsingDataKinds kinds,
                    ICoreWebView2ClearBrowsingDataCompletedHandler* handler) override {
    log_->push_back("ClearBrowsingData=" + std::to_string(static_cast<int>(kinds)));
    completion = Keep(handler);
    return S_OK;
  }
  ComPtr<ICoreWebView2ClearBrowsingDataCompletedHandler> completion;

 private:
  std::shared_ptr<Log> log_;
};

class FakeMenuItem final : public Unimplemented<ICoreWebView2ContextMenuItem> {
 public:
  FakeMenuItem(std::string name, ContextMenuItemKind kind, bool has_icon)
      : name(std::move(name)), kind(kind), has_icon(has_icon) {}
  HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* value) override { return CopyOut(name, value); }
  HRESULT STDMETHODCALLTYPE get_Kind(ContextMenuItemKind* value) override {
    *value = kind;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_CustomItemSelected(ICoreWebView2CustomItemSelectedEventHandler* h,
                                                   EventRegistrationToken*) override {
    selected = Keep(h);
    return S_OK;
  }
  std::string name;
  ContextMenuItemKind kind;
  bool has_icon;
  ComPtr<ICoreWebView2CustomItemSelectedEventHandler> selected;
};

class FakeMenuItems final : public Unimplemented<ICoreWebView2ContextMenuItemCollection> {
 public:
  HRESULT STDMETHODCALLTYPE get_Count(UINT32* value) override {
    *value = static_cast<UINT32>(items.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index,
                                            ICoreWebView2ContextMenuItem** value) override {
    if (index >= items.size()) return E_INVALIDARG;
    *value = items[index].get();
    (*value)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveValueAtIndex(UINT32 index) override {
    if (index >= items.size()) return E_INVALIDARG;
    items.erase(items.begin() + index);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InsertValueAtIndex(UINT32 index,
                                               ICoreWebView2ContextMenuItem* value) override {
    if (index > items.size()) return E_INVALIDARG;
    items.insert(items.begin() + index, Keep(value));
    return S_OK;
  }
  std::vector<ComPtr<ICoreWebView2ContextMenuItem>> items;
};

class FakeMenuRequest final : public Unimplemented<ICoreWebView2ContextMenuRequestedEventArgs> {
 public:
  explicit FakeMenuRequest(ComPtr<FakeMenuItems> items) : items_(std::move(items)) {}
  HRESULT STDMETHODCALLTYPE get_MenuItems(ICoreWebView2ContextMenuItemCollection** value) override {
    *value = items_.get();
    (*value)->AddRef();
    return S_OK;
  }

 private:
  ComPtr<FakeMenuItems> items_;
};

class FakeNewWindowRequest final : public Unimplemented<ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  explicit FakeNewWindowRequest(std::string uri) : uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* value) override { return CopyOut(uri_, value); }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    handled = value;
    return S_OK;
  }
  BOOL handled = FALSE;

 private:
  std::string uri_;
};

class FakeKeyPress final : public Unimplemented<ICoreWebView2AcceleratorKeyPressedEventArgs> {
 public:
  FakeKeyPress(webview2::KeyEventKind kind, UINT key, bool was_down)
      : kind_(kind), key_(key), was_down_(was_down) {}
  HRESULT STDMETHODCALLTYPE get_KeyEventKind(webview2::KeyEventKind* value) override {
    *value = kind_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* value) override {
    *value = key_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(webview2::PhysicalKeyStatus* value) override {
    const bool released =
        kind_ == webview2::KeyEventKind::KeyUp || kind_ == webview2::KeyEventKind::SystemKeyUp;
    *value = {1, 0, FALSE, FALSE, was_down_ || released ? TRUE : FALSE, released ? TRUE : FALSE};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    handled_calls.push_back(value);
    return S_OK;
  }
  std::vector<BOOL> handled_calls;

 private:
  webview2::KeyEventKind kind_;
  UINT key_;
  bool was_down_;
};

class FakeProcessFailure final
    : public Unimplemented<webview2::ICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit FakeProcessFailure(webview2::ProcessFailedKind kind) : kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(webview2::ProcessFailedKind* value) override {
    *value = kind_;
    return S_OK;
  }

 private:
  webview2::ProcessFailedKind kind_;
};

class FakeWebView final : public Unimplemented<ICoreWebView2_13> {
 public:
  explicit FakeWebView(std::shared_ptr<Log> log)
      : log_(log),
        settings(ComPtr<FakeSettings>::Adopt(new FakeSettings(log))),
        profile(ComPtr<FakeProfile>::Adopt(new FakeProfile(log))) {}
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** value) override {
    *value = settings.get();
    (*value)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) override { return CopyOut(source, value); }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    source = Text(uri);
    log_->push_back("Navigate=" + source);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* h,
                                                   EventRegistrationToken*) override {
    new_window = Keep(h);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(
      ICoreWebView2DocumentTitleChangedEventHandler* h, EventRegistrationToken*) override {
    title_changed = Keep(h);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* value) override {
    return CopyOut(title, value);
  }
  HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(ICoreWebView2DOMContentLoadedEventHandler* h,
                                                 EventRegistrationToken*) override {
    dom_content_loaded = Keep(h);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  put_DefaultDownloadDialogCornerAlignment(DownloadDialogCornerAlignment value) override {
    log_->push_back("DownloadDialogCorner=" + std::to_string(static_cast<int>(value)));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_ContextMenuRequested(
      ICoreWebView2ContextMenuRequestedEventHandler* h, EventRegistrationToken*) override {
    menu_requested = Keep(h);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(webview2::ICoreWebView2ProcessFailedEventHandler* h,
                                              EventRegistrationToken*) override {
    process_failed = Keep(h);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Reload() override {
    log_->push_back("Reload");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Profile(ICoreWebView2Profile** value) override {
    *value = profile.get();
    (*value)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name, VARIANT* object) override {
    log_->push_back("AddHostObjectToScript=" + Text(name) + " vt=" + std::to_string(object->vt));
    if (object->vt == VT_DISPATCH) host_object = ComPtr<IDispatch>::Share(object->pdispVal);
    return S_OK;
  }

  std::shared_ptr<Log> log_;
  ComPtr<FakeSettings> settings;
  ComPtr<FakeProfile> profile;
  std::string source;
  std::string title;
  ComPtr<ICoreWebView2NewWindowRequestedEventHandler> new_window;
  ComPtr<ICoreWebView2DocumentTitleChangedEventHandler> title_changed;
  ComPtr<ICoreWebView2DOMContentLoadedEventHandler> dom_content_loaded;
  ComPtr<ICoreWebView2ContextMenuRequestedEventHandler> menu_requested;
  ComPtr<webview2::ICoreWebView2ProcessFailedEventHandler> process_failed;
  ComPtr<IDispatch> host_object;
};

class FakeController final : public Unimplemented<ICoreWebView2Controller> {
 public:
  FakeController(std::shared_ptr<Log> log, ComPtr<FakeWebView> web_view)
      : log_(std::move(log)), web_view(std::move(web_view)) {}
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL value) override {
    log_->push_back("IsVisible=" + std::to_string(value));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT r) override {
    log_->push_back("Bounds=" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                    std::to_string(r.right) + "," + std::to_string(r.bottom));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(
      ICoreWebView2AcceleratorKeyPressedEventHandler* h, EventRegistrationToken*) override {
    key_pressed = Keep(h);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    log_->push_back("Close");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** value) override {
    *value = web_view.get();
    (*value)->AddRef();
    return S_OK;
  }
  std::shared_ptr<Log> log_;
  ComPtr<FakeWebView> web_view;
  ComPtr<ICoreWebView2AcceleratorKeyPressedEventHandler> key_pressed;
};

class FakeControllerOptions final : public Unimplemented<ICoreWebView2ControllerOptions> {
 public:
  explicit FakeControllerOptions(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  HRESULT STDMETHODCALLTYPE put_IsInPrivateModeEnabled(BOOL value) override {
    log_->push_back("InPrivate=" + std::to_string(value));
    return S_OK;
  }

 private:
  std::shared_ptr<Log> log_;
};

class FakeEnvironment final : public Unimplemented<ICoreWebView2Environment10> {
 public:
  explicit FakeEnvironment(std::shared_ptr<Log> log) : log_(std::move(log)) {}
  HRESULT STDMETHODCALLTYPE CreateContextMenuItem(LPCWSTR label, IStream* icon,
                                                  ContextMenuItemKind kind,
                                                  ICoreWebView2ContextMenuItem** value) override {
    *value = new FakeMenuItem(Text(label), kind, icon != nullptr);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  CreateCoreWebView2ControllerOptions(ICoreWebView2ControllerOptions** value) override {
    *value = new FakeControllerOptions(log_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerWithOptions(
      HWND parent, ICoreWebView2ControllerOptions*,
      ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    log_->push_back("CreateController parent=" +
                    std::to_string(reinterpret_cast<std::uintptr_t>(parent)));
    controller_completion = Keep(handler);
    return S_OK;
  }
  std::shared_ptr<Log> log_;
  ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler> controller_completion;
};

const HWND kParent = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x4242));
const RECT kBounds = {0, 0, 640, 480};

// One control over the fake engine; the test drives the engine's completions.
class WebViewTest : public ::testing::Test {
 protected:
  WebViewTest() {
    WebView2Engine engine;
    engine.require_supported_runtime = [this] {
      log_->push_back("RequireSupportedRuntime");
      if (!runtime_error_.empty()) throw std::runtime_error(runtime_error_);
    };
    engine.create_environment =
        [this](const std::string& folder, ICoreWebView2EnvironmentOptions* options,
               ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
          BOOL exclusive = TRUE;
          ComPtr<ICoreWebView2EnvironmentOptions>::Share(options)
              .As<ICoreWebView2EnvironmentOptions2>()
              ->get_ExclusiveUserDataFolderAccess(&exclusive);
          log_->push_back("CreateEnvironment folder=" + folder +
                          " exclusive=" + std::to_string(exclusive));
          environment_completion_ = Keep(handler);
          return S_OK;
        };
    engine.icon = [](const std::string& name) {
      return name == "about_green" ? std::string("\x89PNG") : std::string();
    };
    engine.report_error = [this](const std::string& text) { errors_.push_back(text); };
    control_ = CreateWin32BrowserControl(kParent, kBounds, std::move(engine));
  }

  // The engine's two asynchronous steps, as its callbacks would arrive.
  void CompleteEnvironment() { environment_completion_->Invoke(S_OK, environment_.get()); }
  void CompleteController() {
    environment_->controller_completion->Invoke(S_OK, controller_.get());
  }
  void Activate() {
    control_->SetActive(true);
    CompleteEnvironment();
    CompleteController();
  }

  std::shared_ptr<Log> log_ = std::make_shared<Log>();
  std::string runtime_error_;
  std::vector<std::string> errors_;
  ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler> environment_completion_;
  ComPtr<FakeEnvironment> environment_ = ComPtr<FakeEnvironment>::Adopt(new FakeEnvironment(log_));
  ComPtr<FakeWebView> web_view_ = ComPtr<FakeWebView>::Adopt(new FakeWebView(log_));
  ComPtr<FakeController> controller_ =
      ComPtr<FakeController>::Adopt(new FakeController(log_, web_view_));
  std::unique_ptr<Win32BrowserControl> control_;
};

TEST_F(WebViewTest, ActivationPassesTheProfileAndModeThenNavigatesAfterOnActive) {
  struct Case {
    bool private_mode;
    bool exclusive;
  };
  for (const Case c : {Case{false, false}, Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(std::to_string(c.private_mode) + std::to_string(c.exclusive));
    control_->SetActive(false);
    log_->clear();
    control_->SetDataFolder("C:\\data\\Velumbra_Child\\0A1B2C3D");
    control_->SetDataFolderExclusive(c.exclusive);
    control_->SetPrivateMode(c.private_mode);
    control_->SetUri("http://localhost:80/Velumbra/1/index.html");
    int activations = 0;
    BrowserEvents events;
    events.OnActive = [&](BrowserControl& sender) {
      EXPECT_EQ(&sender, control_.get());
      ++activations;
      log_->push_back("OnActive");
    };
    control_->SetEvents(events);

    control_->SetActive(true);
    EXPECT_TRUE(control_->IsActive());
    CompleteEnvironment();
    EXPECT_EQ(activations, 0);
    CompleteController();
    EXPECT_EQ(activations, 1);
    EXPECT_TRUE(control_->IsActive());
    const Log expected = {
        "RequireSupportedRuntime",
        "CreateEnvironment folder=C:\\data\\Velumbra_Child\\0A1B2C3D exclusive=" +
            std::to_string(c.exclusive),
        "InPrivate=" + std::to_string(c.private_mode),
        "CreateController parent=" + std::to_string(0x4242),
        "Bounds=0,0,640,480",
        "IsVisible=1",
        "OnActive",
        "Navigate=http://localhost:80/Velumbra/1/index.html",
    };
    EXPECT_EQ(*log_, expected);
    EXPECT_EQ(control_->CurrentUri(), "http://localhost:80/Velumbra/1/index.html");
    // Options are fixed while the engine runs.
    EXPECT_THROW(control_->SetPrivateMode(!c.private_mode), std::runtime_error);
  }
  EXPECT_TRUE(errors_.empty());
}

TEST_F(WebViewTest, AMissingOrOldRuntimeRaisesTheRequiredVersionAndNothingStarts) {
  runtime_error_ = std::string(webview2::kRuntimeRequiredMessage);
  try {
    control_->SetActive(true);
    ADD_FAILURE() << "activated";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "WebView2 Runtime 111.0.1661.44 or higher is required");
  }
  EXPECT_FALSE(control_->IsActive());
  EXPECT_EQ(*log_, Log{"RequireSupportedRuntime"});
}

TEST_F(WebViewTest, DeactivationClosesTheControllerAndOutdatesACreationUnderWay) {
  Activate();
  control_->SetActive(false);
  EXPECT_FALSE(control_->IsActive());
  EXPECT_EQ(log_->back(), "Close");

  // Switched off before the engine answered: the late answer starts nothing.
  int activations = 0;
  BrowserEvents events;
  events.OnActive = [&](BrowserControl&) { ++activations; };
  control_->SetEvents(events);
  control_->SetActive(true);
  control_->SetActive(false);
  log_->clear();
  CompleteEnvironment();
  EXPECT_TRUE(log_->empty()) << log_->front();
  EXPECT_EQ(activations, 0);
  EXPECT_FALSE(control_->IsActive());
}

TEST_F(WebViewTest, SettingsAreWrittenInTheTablesOrder) {
  Activate();
  struct Case {
    BrowserSettings settings;
    Log expected;
  };
  BrowserSettings defaults;
  BrowserSettings all_set;
  all_set.swipe_navigation_off = true;
  all_set.pinch_zoom = true;
  all_set.user_agent = "MyAgent (Chrome)";
  all_set.zoom_control = true;
  const std::vector<Case> cases = {
      {defaults,
       {"StatusBar=0", "PinchZoom=0", "DownloadDialogCorner=3", "GeneralAutofill=1",
        "PasswordAutosave=1", "ZoomControl=0"}},
      {all_set,
       {"StatusBar=0", "SwipeNavigation=0", "PinchZoom=1", "DownloadDialogCorner=3",
        "UserAgent=MyAgent (Chrome)", "GeneralAutofill=1", "PasswordAutosave=1", "ZoomControl=1"}},
  };
  for (const Case& c : cases) {
    log_->clear();
    control_->ApplySettings(c.settings);
    EXPECT_EQ(*log_, c.expected);
  }
}

TEST_F(WebViewTest, PageEventsReachTheirHandlersAndNewWindowsNeverOpen) {
  Log events_seen;
  BrowserEvents events;
  events.OnDocumentTitleChanged = [&](BrowserControl& sender) {
    events_seen.push_back("title " + sender.DocumentTitle());
  };
  events.OnDomContentLoaded = [&](BrowserControl&) { events_seen.push_back("loaded"); };
  events.OnNewWindowRequested = [&](BrowserControl&, NewWindowRequest& request) {
    events_seen.push_back("new window " + request.Uri());
  };
  control_->SetEvents(events);
  Activate();

  web_view_->title = "Report";
  web_view_->title_changed->Invoke(web_view_.get(), nullptr);
  web_view_->dom_content_loaded->Invoke(web_view_.get(), nullptr);
  auto request = ComPtr<FakeNewWindowRequest>::Adopt(new FakeNewWindowRequest("http://a/b.html"));
  web_view_->new_window->Invoke(web_view_.get(), request.get());

  EXPECT_EQ(events_seen, (Log{"title Report", "loaded", "new window http://a/b.html"}));
  EXPECT_EQ(request->handled, TRUE);
}

TEST_F(WebViewTest, KeysAreMarkedHandledExactlyWhenTheRulesSaySo) {
  std::vector<KeyPress> seen;
  BrowserEvents events;
  events.OnAcceleratorKeyPressed = [&](BrowserControl&, const KeyPress& key, bool& handled) {
    seen.push_back(key);
    handled = key.virtual_key == kVirtualKeyF4;
  };
  control_->SetEvents(events);
  Activate();
  struct Case {
    webview2::KeyEventKind engine_kind;
    UINT key;
    KeyEventKind kind;
    std::vector<BOOL> handled_calls;
    bool was_down;  // the engine's physical status: the key was held already
    bool repeated;
  };
  const std::vector<Case> cases = {
      {webview2::KeyEventKind::KeyDown, kVirtualKeyF4, KeyEventKind::KeyDown, {TRUE}, false, false},
      {webview2::KeyEventKind::SystemKeyDown,
       kVirtualKeyI,
       KeyEventKind::SystemKeyDown,
       {},
       false,
       false},
      {webview2::KeyEventKind::KeyUp, kVirtualKeyF12, KeyEventKind::KeyUp, {}, true, false},
      {webview2::KeyEventKind::KeyDown, kVirtualKeyF4, KeyEventKind::KeyDown, {TRUE}, true, true},
  };
  for (const Case& c : cases) {
    seen.clear();
    auto args = ComPtr<FakeKeyPress>::Adopt(new FakeKeyPress(c.engine_kind, c.key, c.was_down));
    controller_->key_pressed->Invoke(controller_.get(), args.get());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].virtual_key, c.key);
    EXPECT_EQ(seen[0].kind, c.kind);
    EXPECT_EQ(seen[0].repeated, c.repeated) << c.key;
    EXPECT_EQ(args->handled_calls, c.handled_calls) << c.key;
  }
}

TEST_F(WebViewTest, TheMenuIsRebuiltFromTheRulesAndTheShellsItemsAct) {
  OptionSet options;
  options.EX_AboutDialog = true;
  options.EX_Launch_Fullscreen = true;
  std::vector<std::string> offered_names;
  std::vector<ShellCommand> commands;
  BrowserEvents events;
  events.OnContextMenuRequested = [&](BrowserControl&, const std::vector<std::string>& offered) {
    offered_names = offered;
    return BuildContextMenu(offered, options);
  };
  events.OnContextMenuCommand = [&](BrowserControl&, ShellCommand command) {
    commands.push_back(command);
  };
  control_->SetEvents(events);
  Activate();

  auto items = ComPtr<FakeMenuItems>::Adopt(new FakeMenuItems());
  std::vector<ComPtr<ICoreWebView2ContextMenuItem>> engine_items;
  for (const char* name : {"back", "forward", "reload", "other", "copy", "emoji"}) {
    engine_items.push_back(ComPtr<ICoreWebView2ContextMenuItem>::Adopt(
        new FakeMenuItem(name, ContextMenuItemKind::Command, false)));
    items->items.push_back(engine_items.back());
  }
  auto request = ComPtr<FakeMenuRequest>::Adopt(new FakeMenuRequest(items));
  web_view_->menu_requested->Invoke(web_view_.get(), request.get());

  EXPECT_EQ(offered_names,
            (std::vector<std::string>{"back", "forward", "reload", "other", "copy", "emoji"}));
  struct Shown {
    std::string name;
    ContextMenuItemKind kind;
    bool has_icon;
    bool operator==(const Shown&) const = default;
  };
  std::vector<Shown> shown;
  for (const auto& item : items->items) {
    const auto* fake = static_cast<FakeMenuItem*>(item.get());
    shown.push_back({fake->name, fake->kind, fake->has_icon});
  }
  using K = ContextMenuItemKind;
  const std::vector<Shown> expected = {
      {"emoji", K::Command, false},
      {"", K::Separator, false},
      {"copy", K::Command, false},
      {"reload", K::Command, false},
      {"清除缓存                F4", K::Command, false},
      {"", K::Separator, false},
      {"关于", K::Command, true},
      {"", K::Separator, false},
      {"退出程序", K::Command, false},
  };
  ASSERT_EQ(shown.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(shown[i] == expected[i]) << i << " " << shown[i].name;
  }
  // The engine's own items go back as the very objects it offered.
  EXPECT_EQ(items->items[0].get(), engine_items[5].get());
  EXPECT_EQ(items->items[2].get(), engine_items[4].get());

  for (std::size_t index : {4u, 6u, 8u}) {
    auto* item = static_cast<FakeMenuItem*>(items->items[index].get());
    ASSERT_TRUE(item->selected) << index;
    item->selected->Invoke(item, nullptr);
  }
  EXPECT_EQ(commands, (std::vector<ShellCommand>{ShellCommand::ClearCache, ShellCommand::About,
                                                 ShellCommand::Exit}));
}

TEST_F(WebViewTest, ClearingAsksTheProfileForTheKindsAndReportsOnlySuccess) {
  Activate();
  struct Case {
    BrowsingDataKinds kinds;
    int engine_bits;
    HRESULT result;
    int successes;
  };
  const std::vector<Case> cases = {
      {KindsToClear(kClearCache), 0x110, S_OK, 1},
      {KindsToClear(kClearCacheAndPasswords), 0xD10, S_OK, 1},
      {KindsToClear(kClearCache), 0x110, E_FAIL, 0},
  };
  for (const Case& c : cases) {
    log_->clear();
    int successes = 0;
    control_->ClearBrowsingData(c.kinds, [&] { ++successes; });
    EXPECT_EQ(*log_, Log{"ClearBrowsingData=" + std::to_string(c.engine_bits)});
    EXPECT_EQ(successes, 0);  // not before the profile answers
    web_view_->profile->completion->Invoke(c.result);
    EXPECT_EQ(successes, c.successes);
  }
}

TEST_F(WebViewTest, AnErrorInAHandlerIsReportedAndTheEngineCallReturnsNormally) {
  BrowserEvents events;
  events.OnDomContentLoaded = [](BrowserControl&) { throw std::runtime_error("handler failed"); };
  control_->SetEvents(events);
  Activate();
  EXPECT_EQ(web_view_->dom_content_loaded->Invoke(web_view_.get(), nullptr), S_OK);
  EXPECT_EQ(errors_, (std::vector<std::string>{"handler failed"}));
}

// A script's call through the engine: by name, as the bridge resolves it, then by id.
HRESULT CallByName(IDispatch* object, const wchar_t* name) {
  std::wstring text = name;
  LPOLESTR names[] = {text.data()};
  DISPID id = DISPID_UNKNOWN;
  const HRESULT found = object->GetIDsOfNames(IID_NULL, names, 1, 0x409, &id);
  if (FAILED(found)) return found;
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  return object->Invoke(id, IID_NULL, 0x409, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr);
}

TEST_F(WebViewTest, TheHostObjectAnswersOnlyThePageTheViewShowsFromTheOwnOrigin) {
  const std::string start = "http://localhost:80/Velumbra/123456789012345678/index.html";
  int terminations = 0;
  HostActions actions;
  actions.terminate_application = [&] { ++terminations; };
  auto automation = std::make_shared<TmyAutomation>(actions, TrustedHostOrigin(start));
  EXPECT_THROW(control_->AddHostObject(kHostObjectName, automation), std::runtime_error);

  control_->SetUri(start);
  Activate();
  log_->clear();
  control_->AddHostObject(kHostObjectName, automation);
  EXPECT_EQ(*log_, Log{"AddHostObjectToScript=Demo vt=" + std::to_string(VT_DISPATCH)});
  const ComPtr<IDispatch> object = web_view_->host_object;
  ASSERT_TRUE(object);

  struct Case {
    std::string source;  // what the view shows when the script calls
    HRESULT expected;
    int terminations;
  };
  const std::vector<Case> table = {
      {start, S_OK, 1},
      {"https://example.org/", E_ACCESSDENIED, 0},
      {"http://localhost:8080/Velumbra/123456789012345678/index.html", E_ACCESSDENIED, 0},
      {"http://localhost/Velumbra/123456789012345678/next.html", S_OK, 1},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.source);
    terminations = 0;
    web_view_->source = c.source;
    EXPECT_EQ(CallByName(object.get(), L"CloseProgram"), c.expected);
    EXPECT_EQ(terminations, c.terminations);
  }

  // Once the browser is closed, or the control is gone, no page reaches the object any more.
  web_view_->source = start;
  terminations = 0;
  control_->SetActive(false);
  EXPECT_EQ(CallByName(object.get(), L"CloseProgram"), E_ACCESSDENIED);
  control_.reset();
  EXPECT_EQ(CallByName(object.get(), L"CloseProgram"), E_ACCESSDENIED);
  EXPECT_EQ(terminations, 0);
}

// The recoveries run from the message loop, after the engine's event has returned.
TEST_F(WebViewTest, FailedEngineProcessesAreRecoveredFromTheLoopAndAFourthWithinAMinuteGivesUp) {
  using webview2::ProcessFailedKind;
  control_->SetDataFolder("C:\\data\\recover");
  control_->SetUri("http://localhost:80/Velumbra/1/index.html");
  std::vector<std::string> troubles;
  BrowserEvents events;
  events.OnEngineTrouble = [&](BrowserControl&, EngineTrouble trouble) {
    troubles.push_back(trouble == EngineTrouble::CrashedRepeatedly ? "crashed" : "folder");
  };
  control_->SetEvents(events);
  Activate();
  web_view_->source = "http://localhost:80/Velumbra/1/second.html";
  const auto fail = [this](ProcessFailedKind kind) {
    log_->clear();
    auto args = ComPtr<FakeProcessFailure>::Adopt(new FakeProcessFailure(kind));
    web_view_->process_failed->Invoke(web_view_.get(), args.get());
    EXPECT_TRUE(log_->empty()) << "acted inside the engine's event: " << log_->front();
    HandleMessagesUntil([] { return false; }, std::chrono::milliseconds(50));
  };

  fail(ProcessFailedKind::RenderProcessExited);
  EXPECT_EQ(*log_, Log{"Reload"});

  fail(ProcessFailedKind::GpuProcessExited);
  EXPECT_TRUE(log_->empty());

  fail(ProcessFailedKind::BrowserProcessExited);
  // A new environment: the old one's browser process is gone.
  EXPECT_EQ(*log_, (Log{"Close", "RequireSupportedRuntime",
                        "CreateEnvironment folder=C:\\data\\recover exclusive=0"}));
  log_->clear();
  CompleteEnvironment();
  CompleteController();
  EXPECT_EQ(log_->back(), "Navigate=http://localhost:80/Velumbra/1/second.html");

  fail(ProcessFailedKind::RenderProcessUnresponsive);
  EXPECT_EQ(*log_, Log{"Reload"});
  EXPECT_TRUE(troubles.empty());

  fail(ProcessFailedKind::RenderProcessExited);
  EXPECT_TRUE(log_->empty());
  EXPECT_EQ(troubles, std::vector<std::string>{"crashed"});
  EXPECT_TRUE(errors_.empty()) << errors_.front();
}

}  // namespace
}  // namespace velumbra
