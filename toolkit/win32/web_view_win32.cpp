#include "toolkit/win32/web_view_win32.h"

#include <objbase.h>

#include <chrono>
#include <exception>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "browser/engine_recovery_rules.h"
#include "browser/host_object_dispatch_win.h"
#include "browser/page_error_line.h"
#include "browser/webview2_callback_win.h"
#include "browser/webview2_environment_options_win.h"
#include "browser/webview2_loader_library_win.h"
#include "extras/log_file.h"
#include "extras/resource_utils.h"
#include "platform/win_text.h"
#include "toolkit/win32/ui_wait_win32.h"
#include "toolkit/win32/webview2_environments_win32.h"

namespace velumbra {

namespace {

using webview2::ComPtr;
using webview2::MakeCallback;
namespace wv = webview2;

[[noreturn]] void RaiseEngineFailure(HRESULT result, const char* what) {
  throw std::runtime_error(std::string(what) + ": " +
                           platform::SystemErrorText(static_cast<unsigned long>(result)));
}

void Check(HRESULT result, const char* what) {
  if (FAILED(result)) RaiseEngineFailure(result, what);
}

template <typename Interface>
ComPtr<Interface> Require(const ComPtr<Interface>& object, const char* what) {
  if (!object) RaiseEngineFailure(E_NOINTERFACE, what);
  return object;
}

// A string the engine handed out, freed with CoTaskMemFree.
std::string TakeText(LPWSTR text) {
  std::string result = text != nullptr ? platform::WideToUtf8(text) : std::string();
  ::CoTaskMemFree(text);
  return result;
}

KeyEventKind KindOf(wv::KeyEventKind kind) {
  switch (kind) {
    case wv::KeyEventKind::KeyUp:
      return KeyEventKind::KeyUp;
    case wv::KeyEventKind::SystemKeyDown:
      return KeyEventKind::SystemKeyDown;
    case wv::KeyEventKind::SystemKeyUp:
      return KeyEventKind::SystemKeyUp;
    case wv::KeyEventKind::KeyDown:
      break;
  }
  return KeyEventKind::KeyDown;
}

wv::BrowsingDataKinds EngineKinds(BrowsingDataKinds kinds) {
  auto bits = static_cast<wv::BrowsingDataKinds>(0);
  const std::pair<BrowsingDataKind, wv::BrowsingDataKinds> table[] = {
      {BrowsingDataKind::CacheStorage, wv::BrowsingDataKinds::CacheStorage},
      {BrowsingDataKind::DiskCache, wv::BrowsingDataKinds::DiskCache},
      {BrowsingDataKind::GeneralAutofill, wv::BrowsingDataKinds::GeneralAutofill},
      {BrowsingDataKind::PasswordAutosave, wv::BrowsingDataKinds::PasswordAutosave},
  };
  for (const auto& [kind, engine_kind] : table) {
    if (kinds.Contains(kind)) bits = bits | engine_kind;
  }
  return bits;
}

// The icon's PNG bytes as the stream the engine reads; empty for no icon.
ComPtr<IStream> IconStream(const std::string& png) {
  ComPtr<IStream> stream;
  if (png.empty() || FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, stream.Receive()))) return {};
  ULONG written = 0;
  if (FAILED(stream->Write(png.data(), static_cast<ULONG>(png.size()), &written))) return {};
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  return stream;
}

class WebView2BrowserControl;

// A page's new-window request as the engine raised it. A control that takes it over is started
// from the requesting control's environment and handed to the engine as the new window.
class EngineNewWindowRequest final : public NewWindowRequest {
 public:
  EngineNewWindowRequest(std::string uri, ComPtr<wv::ICoreWebView2Environment> environment,
                         ComPtr<wv::ICoreWebView2NewWindowRequestedEventArgs> args)
      : uri_(std::move(uri)), environment_(std::move(environment)), args_(std::move(args)) {}

  const std::string& Uri() const override { return uri_; }
  void OpenIn(BrowserControl& control) override;

 private:
  std::string uri_;
  ComPtr<wv::ICoreWebView2Environment> environment_;
  ComPtr<wv::ICoreWebView2NewWindowRequestedEventArgs> args_;
  bool opened_ = false;
};

// The options every environment of the shell is made with: an early start and the control
// that takes it over must agree, or the runtime refuses the second on the folder.
ComPtr<wv::ICoreWebView2EnvironmentOptions> EnvironmentOptionsFor(bool exclusive) {
  auto options =
      ComPtr<wv::ICoreWebView2EnvironmentOptions>::Adopt(wv::EnvironmentOptions::Create());
  Check(Require(options.As<wv::ICoreWebView2EnvironmentOptions2>(), "Environment options")
            ->put_ExclusiveUserDataFolderAccess(exclusive ? TRUE : FALSE),
        "Environment options");
  return options;
}

class WebView2BrowserControl final : public Win32BrowserControl {
 public:
  WebView2BrowserControl(HWND parent, const RECT& bounds, WebView2Engine engine)
      : parent_(parent), bounds_(bounds), engine_(std::move(engine)) {
    // The engine's objects live in the UI thread's single-threaded apartment.
    const HRESULT apartment = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    joined_apartment_ = SUCCEEDED(apartment);
  }

  ~WebView2BrowserControl() override {
    *alive_ = false;
    Close();
    if (joined_apartment_) ::CoUninitialize();
  }

  void SetBounds(const RECT& bounds) override {
    bounds_ = bounds;
    if (controller_) controller_->put_Bounds(bounds_);
  }

  void Focus() override {
    if (controller_) controller_->MoveFocus(wv::MoveFocusReason::Programmatic);
  }

  void NotifyParentMoved() override {
    if (controller_) controller_->NotifyParentWindowPositionChanged();
  }

  void SetShownByWindow(bool shown) override {
    if (shown == shown_by_window_) return;
    shown_by_window_ = shown;
    if (controller_) controller_->put_IsVisible(EngineVisible());
  }

  void SetDataFolder(const std::string& folder) override {
    RefuseWhileActive();
    folder_ = folder;
  }
  void SetDataFolderExclusive(bool exclusive) override {
    RefuseWhileActive();
    exclusive_ = exclusive;
  }
  void SetPrivateMode(bool private_mode) override {
    RefuseWhileActive();
    private_ = private_mode;
  }

  void SetUri(const std::string& uri) override {
    uri_ = uri;
    if (web_view_) Check(web_view_->Navigate(platform::Utf8ToWide(uri).c_str()), "Navigate");
  }

  std::string CurrentUri() const override {
    if (web_view_) {
      LPWSTR source = nullptr;
      if (SUCCEEDED(web_view_->get_Source(&source))) return TakeText(source);
    }
    return uri_;
  }

  void Reload() override {
    if (web_view_) Check(web_view_->Reload(), "Reload");
  }

  void SetActive(bool active) override {
    if (active == IsActive()) return;
    if (!active) {
      Close();
      return;
    }
    engine_.require_supported_runtime();
    const auto options = EnvironmentOptionsFor(exclusive_);
    const unsigned activation = ++activation_;
    auto alive = alive_;
    auto completed = MakeCallback<wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                  HRESULT, wv::ICoreWebView2Environment*>(
        [this, alive, activation](HRESULT result, wv::ICoreWebView2Environment* environment) {
          if (*alive && activation == activation_) {
            Guarded([&] { OnEnvironmentCreated(result, environment); });
          }
          return S_OK;
        });
    activating_ = true;
    HRESULT started = S_OK;
    environment_use_ = AcquireWebView2Environment(
        folder_, exclusive_,
        [&](wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
          started = engine_.create_environment(folder_, options.get(), handler);
          return started;
        },
        [completed](HRESULT result, const ComPtr<wv::ICoreWebView2Environment>& environment) {
          completed->Invoke(result, environment.get());
        });
    if (FAILED(started)) {
      activating_ = false;
      RaiseEngineFailure(started, "CreateCoreWebView2EnvironmentWithOptions");
    }
  }

  bool IsActive() const override { return activating_ || controller_; }

  void SetVisible(bool visible) override {
    visible_ = visible;
    if (controller_) controller_->put_IsVisible(EngineVisible());
  }

  // The table's order: status bar, swipe, pinch zoom, download dialog corner, user agent,
  // autofill, password autosave, zoom control; then the developer tools, switched off only.
  void ApplySettings(const BrowserSettings& settings) override {
    const auto web_view = Require(web_view_, "The browser is not active");
    ComPtr<wv::ICoreWebView2Settings> engine_settings;
    Check(web_view->get_Settings(engine_settings.Receive()), "Settings");
    const auto settings6 =
        Require(engine_settings.As<wv::ICoreWebView2Settings6>(), "ICoreWebView2Settings6");
    Check(settings6->put_IsStatusBarEnabled(settings.status_bar), "IsStatusBarEnabled");
    if (settings.swipe_navigation_off) {
      Check(settings6->put_IsSwipeNavigationEnabled(FALSE), "IsSwipeNavigationEnabled");
    }
    Check(settings6->put_IsPinchZoomEnabled(settings.pinch_zoom), "IsPinchZoomEnabled");
    Check(Require(web_view.As<wv::ICoreWebView2_9>(), "ICoreWebView2_9")
              ->put_DefaultDownloadDialogCornerAlignment(
                  wv::DownloadDialogCornerAlignment::BottomRight),
          "DefaultDownloadDialogCornerAlignment");
    if (!settings.user_agent.empty()) {
      Check(settings6->put_UserAgent(platform::Utf8ToWide(settings.user_agent).c_str()),
            "UserAgent");
    }
    Check(settings6->put_IsGeneralAutofillEnabled(settings.autofill), "IsGeneralAutofillEnabled");
    Check(settings6->put_IsPasswordAutosaveEnabled(settings.password_autosave),
          "IsPasswordAutosaveEnabled");
    Check(settings6->put_IsZoomControlEnabled(settings.zoom_control), "IsZoomControlEnabled");
    // The key filter keeps the known keys away; the setting closes the engine's other ways in.
    if (!settings.developer_tools) {
      Check(settings6->put_AreDevToolsEnabled(FALSE), "AreDevToolsEnabled");
    }
    if (settings.report_page_errors) ReportPageErrors();
  }

  void AddHostObject(const std::string& name, std::shared_ptr<TmyAutomation> object) override {
    const auto web_view = Require(web_view_, "The browser is not active");
    auto alive = alive_;
    // The object may outlive this control (a script can hold it); then no document admits it.
    const auto dispatch = ComPtr<ImyAutomation>::Adopt(CreateHostObjectDispatch(
        std::move(object), [this, alive] { return *alive ? EngineSource() : std::string(); }));
    VARIANT value;
    ::VariantInit(&value);
    value.vt = VT_DISPATCH;
    value.pdispVal = dispatch.get();
    Check(web_view->AddHostObjectToScript(platform::Utf8ToWide(name).c_str(), &value),
          "AddHostObjectToScript");
  }

  void ClearBrowsingData(BrowsingDataKinds kinds, std::function<void()> on_success) override {
    if (!web_view_ || kinds.empty()) return;
    ComPtr<wv::ICoreWebView2Profile> profile;
    Check(Require(web_view_.As<wv::ICoreWebView2_13>(), "ICoreWebView2_13")
              ->get_Profile(profile.Receive()),
          "Profile");
    auto alive = alive_;
    auto completed = MakeCallback<wv::ICoreWebView2ClearBrowsingDataCompletedHandler, HRESULT>(
        [this, alive, on_success = std::move(on_success)](HRESULT result) {
          // A failure is not reported.
          if (*alive && SUCCEEDED(result) && on_success) Guarded(on_success);
          return S_OK;
        });
    Check(Require(profile.As<wv::ICoreWebView2Profile2>(), "ICoreWebView2Profile2")
              ->ClearBrowsingData(EngineKinds(kinds), completed.get()),
          "ClearBrowsingData");
  }

  std::string DocumentTitle() const override {
    LPWSTR title = nullptr;
    if (!web_view_ || FAILED(web_view_->get_DocumentTitle(&title))) return {};
    return TakeText(title);
  }

  void SetEvents(BrowserEvents events) override { events_ = std::move(events); }

  // Starts this control on the requesting control's environment; once ready (OnActive has
  // run) its web view goes to the engine as the page's new window. The engine waits for that
  // through the deferral, and requires a web view of the same environment that has never
  // navigated.
  void StartAsNewWindow(const ComPtr<wv::ICoreWebView2Environment>& environment,
                        ComPtr<wv::ICoreWebView2NewWindowRequestedEventArgs> args,
                        ComPtr<wv::ICoreWebView2Deferral> deferral) {
    if (IsActive() || !environment) throw std::logic_error("The new window needs a fresh browser");
    pending_request_ = std::move(args);
    pending_deferral_ = std::move(deferral);
    ++activation_;
    activating_ = true;
    environment_ = environment;
    // The opener's environment is its folder's: this control uses it too until it closes, so
    // the folder counts as held while either lives. It is never started from here.
    environment_use_ = AcquireWebView2Environment(
        folder_, exclusive_,
        [](wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*) {
          return E_UNEXPECTED;
        },
        [](HRESULT, const ComPtr<wv::ICoreWebView2Environment>&) {});
    CreateController();
  }

  bool WaitForProfileRelease(std::chrono::milliseconds limit) override {
    const std::string folder = folder_;
    const bool released =
        HandleMessagesUntil([&folder] { return !WebView2EnvironmentHolds(folder); }, limit);
    if (!released) DebugLog("The browser engine still holds its profile folder " + folder);
    return released;
  }

 private:
  // The address of the page the engine shows; empty while no engine runs.
  std::string EngineSource() const {
    LPWSTR source = nullptr;
    if (!web_view_ || FAILED(web_view_->get_Source(&source))) return {};
    return TakeText(source);
  }

  BOOL EngineVisible() const { return visible_ && shown_by_window_ ? TRUE : FALSE; }

  void RefuseWhileActive() const {
    if (IsActive()) throw std::runtime_error("The browser's options cannot change while it runs");
  }

  // An error escaping an engine callback is shown in the default error box and goes no
  // further: the engine's call must return normally.
  void Guarded(const std::function<void()>& action) {
    try {
      action();
    } catch (const std::exception& error) {
      if (engine_.report_error) {
        engine_.report_error(error.what());
      } else {
        ::MessageBoxW(parent_, platform::Utf8ToWide(error.what()).c_str(), L"Velumbra",
                      MB_ICONERROR | MB_OK);
      }
    }
  }

  void OnEnvironmentCreated(HRESULT result, wv::ICoreWebView2Environment* environment) {
    if (result == HRESULT_FROM_WIN32(ERROR_INVALID_STATE)) {
      // Another runtime version, or other options, hold the folder: the window says so.
      Close();
      RaiseSoon([](BrowserEvents& events, BrowserControl& control) {
        if (events.OnEngineTrouble) events.OnEngineTrouble(control, EngineTrouble::FolderInUse);
      });
      return;
    }
    if (FAILED(result) || environment == nullptr) {
      Close();
      RaiseEngineFailure(FAILED(result) ? result : E_POINTER, "The browser engine did not start");
    }
    environment_ = ComPtr<wv::ICoreWebView2Environment>::Share(environment);
    CreateController();
  }

  void CreateController() {
    const unsigned activation = activation_;
    auto alive = alive_;
    auto completed = MakeCallback<wv::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler,
                                  HRESULT, wv::ICoreWebView2Controller*>(
        [this, alive, activation](HRESULT result, wv::ICoreWebView2Controller* controller) {
          if (*alive && activation == activation_) {
            Guarded([&] { OnControllerCreated(result, controller); });
          }
          return S_OK;
        });
    HRESULT started = E_NOINTERFACE;
    if (const auto environment10 = environment_.As<wv::ICoreWebView2Environment10>()) {
      ComPtr<wv::ICoreWebView2ControllerOptions> options;
      Check(environment10->CreateCoreWebView2ControllerOptions(options.Receive()),
            "CreateCoreWebView2ControllerOptions");
      Check(options->put_IsInPrivateModeEnabled(private_ ? TRUE : FALSE), "IsInPrivateModeEnabled");
      started = environment10->CreateCoreWebView2ControllerWithOptions(parent_, options.get(),
                                                                       completed.get());
    } else if (!private_) {
      started = environment_->CreateCoreWebView2Controller(parent_, completed.get());
    }
    if (FAILED(started)) {
      Close();
      AnswerPendingRequest();
      RaiseEngineFailure(started, "CreateCoreWebView2Controller");
    }
  }

  void OnControllerCreated(HRESULT result, wv::ICoreWebView2Controller* controller) {
    activating_ = false;
    // The parent window went before the engine was done: nothing to show, nothing to say.
    if (result == E_ABORT && !::IsWindow(parent_)) {
      Close();
      return;
    }
    if (FAILED(result) || controller == nullptr) {
      Close();
      AnswerPendingRequest();
      RaiseEngineFailure(FAILED(result) ? result : E_POINTER, "The browser engine did not start");
    }
    controller_ = ComPtr<wv::ICoreWebView2Controller>::Share(controller);
    controller_->put_Bounds(bounds_);
    controller_->put_IsVisible(EngineVisible());
    // Keys reach the engine only while it has the focus; a control the window shows takes it.
    if (EngineVisible()) controller_->MoveFocus(wv::MoveFocusReason::Programmatic);
    Check(controller_->get_CoreWebView2(web_view_.Receive()), "CoreWebView2");
    AttachEvents();
    if (pending_request_) {
      // Settings and host objects go in before the hand-over, which the engine follows by
      // loading the page's window itself; the request is answered even if they fail.
      struct HandOver {
        WebView2BrowserControl& control;
        ~HandOver() { control.AnswerPendingRequest(); }
      } hand_over{*this};
      if (events_.OnActive) events_.OnActive(*this);
      return;
    }
    if (events_.OnActive) events_.OnActive(*this);
    if (web_view_ && !uri_.empty()) SetUri(uri_);
  }

  // Completes a new-window request this control took over: with its web view as the new
  // window when it has one, otherwise with none (the request was already marked handled).
  void AnswerPendingRequest() {
    const auto request = std::move(pending_request_);
    const auto deferral = std::move(pending_deferral_);
    if (!request) return;
    if (web_view_) request->put_NewWindow(web_view_.get());
    if (deferral) deferral->Complete();
  }

  // Each engine event calls the handler set for it, if any, while this control lives.
  template <typename Handler, typename... Arguments>
  ComPtr<Handler> EventHandler(std::type_identity_t<std::function<void(Arguments...)>> body) {
    auto alive = alive_;
    return MakeCallback<Handler, Arguments...>(
        [this, alive, body = std::move(body)](Arguments... arguments) {
          if (*alive) Guarded([&] { body(arguments...); });
          return S_OK;
        });
  }

  void AttachEvents() {
    EventRegistrationToken token{};
    Check(controller_->add_AcceleratorKeyPressed(
              EventHandler<wv::ICoreWebView2AcceleratorKeyPressedEventHandler,
                           wv::ICoreWebView2Controller*,
                           wv::ICoreWebView2AcceleratorKeyPressedEventArgs*>(
                  [this](wv::ICoreWebView2Controller*,
                         wv::ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
                    OnAcceleratorKey(args);
                  })
                  .get(),
              &token),
          "AcceleratorKeyPressed");
    Check(web_view_->add_NewWindowRequested(
              EventHandler<wv::ICoreWebView2NewWindowRequestedEventHandler, wv::ICoreWebView2*,
                           wv::ICoreWebView2NewWindowRequestedEventArgs*>(
                  [this](wv::ICoreWebView2*, wv::ICoreWebView2NewWindowRequestedEventArgs* args) {
                    OnNewWindowRequested(args);
                  })
                  .get(),
              &token),
          "NewWindowRequested");
    Check(web_view_->add_DocumentTitleChanged(
              EventHandler<wv::ICoreWebView2DocumentTitleChangedEventHandler, wv::ICoreWebView2*,
                           IUnknown*>([this](wv::ICoreWebView2*, IUnknown*) {
                if (events_.OnDocumentTitleChanged) events_.OnDocumentTitleChanged(*this);
              }).get(),
              &token),
          "DocumentTitleChanged");
    Check(Require(web_view_.As<wv::ICoreWebView2_2>(), "ICoreWebView2_2")
              ->add_DOMContentLoaded(
                  EventHandler<wv::ICoreWebView2DOMContentLoadedEventHandler, wv::ICoreWebView2*,
                               wv::ICoreWebView2DOMContentLoadedEventArgs*>(
                      [this](wv::ICoreWebView2*, wv::ICoreWebView2DOMContentLoadedEventArgs*) {
                        if (events_.OnDomContentLoaded) events_.OnDomContentLoaded(*this);
                      })
                      .get(),
                  &token),
          "DOMContentLoaded");
    Check(Require(web_view_.As<wv::ICoreWebView2_11>(), "ICoreWebView2_11")
              ->add_ContextMenuRequested(
                  EventHandler<wv::ICoreWebView2ContextMenuRequestedEventHandler,
                               wv::ICoreWebView2*, wv::ICoreWebView2ContextMenuRequestedEventArgs*>(
                      [this](wv::ICoreWebView2*,
                             wv::ICoreWebView2ContextMenuRequestedEventArgs* args) {
                        OnContextMenuRequested(args);
                      })
                      .get(),
                  &token),
          "ContextMenuRequested");
    Check(web_view_->add_ProcessFailed(
              EventHandler<wv::ICoreWebView2ProcessFailedEventHandler, wv::ICoreWebView2*,
                           wv::ICoreWebView2ProcessFailedEventArgs*>(
                  [this](wv::ICoreWebView2*, wv::ICoreWebView2ProcessFailedEventArgs* args) {
                    OnProcessFailed(args);
                  })
                  .get(),
              &token),
          "ProcessFailed");
  }

  // Development runs: the page's uncaught errors, unhandled rejections and console.error calls
  // go to the terminal, as the engine's DevTools protocol reports them. Once per web view: its
  // receivers stay through reloads and navigations.
  void ReportPageErrors() {
    if (!page_error_receivers_.empty()) return;
    ListenToPageErrors(kExceptionThrownEvent, PageErrorEvent::ExceptionThrown);
    ListenToPageErrors(kConsoleApiCalledEvent, PageErrorEvent::ConsoleApiCalled);
    // The protocol's Runtime domain sends its events only once enabled; the answer comes
    // later, from the message loop, and says nothing the shell needs.
    auto enabled =
        MakeCallback<wv::ICoreWebView2CallDevToolsProtocolMethodCompletedHandler, HRESULT, LPCWSTR>(
            [](HRESULT result, LPCWSTR) {
              if (FAILED(result)) {
                DebugLog(std::string("The page's script errors are not reported: ") +
                         platform::SystemErrorText(static_cast<unsigned long>(result)));
              }
              return S_OK;
            });
    Check(web_view_->CallDevToolsProtocolMethod(platform::Utf8ToWide(kRuntimeEnableMethod).c_str(),
                                                L"{}", enabled.get()),
          kRuntimeEnableMethod);
  }

  void ListenToPageErrors(const char* event_name, PageErrorEvent event) {
    ComPtr<wv::ICoreWebView2DevToolsProtocolEventReceiver> receiver;
    Check(web_view_->GetDevToolsProtocolEventReceiver(platform::Utf8ToWide(event_name).c_str(),
                                                      receiver.Receive()),
          event_name);
    EventRegistrationToken token{};
    Check(receiver->add_DevToolsProtocolEventReceived(
              EventHandler<wv::ICoreWebView2DevToolsProtocolEventReceivedEventHandler,
                           wv::ICoreWebView2*,
                           wv::ICoreWebView2DevToolsProtocolEventReceivedEventArgs*>(
                  [this, event](wv::ICoreWebView2*,
                                wv::ICoreWebView2DevToolsProtocolEventReceivedEventArgs* args) {
                    PrintPageError(event, args);
                  })
                  .get(),
              &token),
          event_name);
    page_error_receivers_.emplace_back(std::move(receiver), token);
  }

  // The page's trouble as one line of the terminal.
  void PrintPageError(PageErrorEvent event,
                      wv::ICoreWebView2DevToolsProtocolEventReceivedEventArgs* args) {
    if (!web_view_) return;
    LPWSTR parameters = nullptr;
    Check(args->get_ParameterObjectAsJson(&parameters), "ParameterObjectAsJson");
    if (const auto line = PageErrorLine(event, TakeText(parameters), EngineSource())) {
      PrintReportLine(*line);
    }
  }

  // While the controller is still open: afterwards the engine takes the handlers down itself.
  void StopReportingPageErrors() {
    for (const auto& [receiver, token] : page_error_receivers_) {
      receiver->remove_DevToolsProtocolEventReceived(token);
    }
    page_error_receivers_.clear();
  }

  static EngineProcessFailure FailureOf(wv::ProcessFailedKind kind) {
    switch (kind) {
      case wv::ProcessFailedKind::BrowserProcessExited:
        return EngineProcessFailure::BrowserProcessExited;
      case wv::ProcessFailedKind::RenderProcessExited:
        return EngineProcessFailure::PageProcessExited;
      case wv::ProcessFailedKind::RenderProcessUnresponsive:
        return EngineProcessFailure::PageProcessUnresponsive;
      default:
        return EngineProcessFailure::Other;
    }
  }

  // The recovery runs after the handler has returned: closing a controller inside its own
  // event is not allowed.
  void OnProcessFailed(wv::ICoreWebView2ProcessFailedEventArgs* args) {
    auto kind = wv::ProcessFailedKind::UnknownProcessExited;
    Check(args->get_ProcessFailedKind(&kind), "ProcessFailedKind");
    const EngineRecovery recovery =
        recoveries_.Decide(FailureOf(kind), std::chrono::steady_clock::now());
    if (recovery == EngineRecovery::Nothing) return;
    // The page to come back to: the engine's own address is gone with a lost browser.
    const std::string page = CurrentUri();
    wv::ICoreWebView2Environment* failed_environment = environment_.get();
    DebugLog("The browser engine's process failed (kind " + std::to_string(static_cast<int>(kind)) +
             ") at " + page);
    auto alive = alive_;
    PostUiTask([this, alive, recovery, page, failed_environment] {
      if (*alive) Guarded([&] { Recover(recovery, page, failed_environment); });
    });
  }

  void Recover(EngineRecovery recovery, const std::string& page,
               wv::ICoreWebView2Environment* failed_environment) {
    switch (recovery) {
      case EngineRecovery::Reload:
        if (web_view_) Check(web_view_->Reload(), "Reload");
        break;
      case EngineRecovery::RecreateControl:
        ForgetWebView2Environment(folder_, failed_environment);
        Close();
        uri_ = page;
        SetActive(true);
        break;
      case EngineRecovery::GiveUp:
        if (events_.OnEngineTrouble) {
          events_.OnEngineTrouble(*this, EngineTrouble::CrashedRepeatedly);
        }
        break;
      case EngineRecovery::Nothing:
        break;
    }
  }

  // Raises an event of this control from the message loop, once the engine's call has
  // returned.
  void RaiseSoon(std::function<void(BrowserEvents&, BrowserControl&)> raise) {
    auto alive = alive_;
    PostUiTask([this, alive, raise = std::move(raise)] {
      if (*alive) Guarded([&] { raise(events_, *this); });
    });
  }

  void OnAcceleratorKey(wv::ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
    if (!events_.OnAcceleratorKeyPressed) return;
    wv::KeyEventKind kind = wv::KeyEventKind::KeyDown;
    UINT virtual_key = 0;
    wv::PhysicalKeyStatus status{};
    Check(args->get_KeyEventKind(&kind), "KeyEventKind");
    Check(args->get_VirtualKey(&virtual_key), "VirtualKey");
    Check(args->get_PhysicalKeyStatus(&status), "PhysicalKeyStatus");
    KeyPress key;
    key.virtual_key = virtual_key;
    key.kind = KindOf(kind);
    key.repeated = !status.IsKeyReleased && status.WasKeyDown;
    // The engine reports the key alone; the modifiers are the thread's keyboard state.
    key.ctrl_held = ::GetKeyState(VK_CONTROL) < 0;
    key.shift_held = ::GetKeyState(VK_SHIFT) < 0;
    bool handled = false;
    events_.OnAcceleratorKeyPressed(*this, key, handled);
    if (handled) Check(args->put_Handled(TRUE), "Handled");
  }

  // Marked handled at once, so the engine never opens a window of its own; the window logic
  // lets a new tab take the request over, or keeps it in this browser.
  void OnNewWindowRequested(wv::ICoreWebView2NewWindowRequestedEventArgs* args) {
    LPWSTR uri = nullptr;
    Check(args->get_Uri(&uri), "Uri");
    Check(args->put_Handled(TRUE), "Handled");
    EngineNewWindowRequest request(
        TakeText(uri), environment_,
        ComPtr<wv::ICoreWebView2NewWindowRequestedEventArgs>::Share(args));
    if (events_.OnNewWindowRequested) events_.OnNewWindowRequested(*this, request);
  }

  // The engine's top-level items are replaced by the entries the window logic builds from
  // their names: kept items go back as the engine's own objects (with their sub-menus),
  // separators and the shell's commands are made new.
  void OnContextMenuRequested(wv::ICoreWebView2ContextMenuRequestedEventArgs* args) {
    if (!events_.OnContextMenuRequested) return;
    ComPtr<wv::ICoreWebView2ContextMenuItemCollection> items;
    Check(args->get_MenuItems(items.Receive()), "MenuItems");
    UINT32 count = 0;
    Check(items->get_Count(&count), "MenuItems");
    std::vector<ComPtr<wv::ICoreWebView2ContextMenuItem>> offered(count);
    std::vector<std::string> names;
    for (UINT32 index = 0; index < count; ++index) {
      Check(items->GetValueAtIndex(index, offered[index].Receive()), "MenuItems");
      LPWSTR name = nullptr;
      Check(offered[index]->get_Name(&name), "Name");
      names.push_back(TakeText(name));
    }
    const std::vector<ContextMenuEntry> entries = events_.OnContextMenuRequested(*this, names);
    for (UINT32 index = count; index-- > 0;) {
      Check(items->RemoveValueAtIndex(index), "RemoveValueAtIndex");
    }
    UINT32 position = 0;
    for (const ContextMenuEntry& entry : entries) {
      const auto item = MenuItemFor(entry, offered);
      if (!item) continue;
      Check(items->InsertValueAtIndex(position++, item.get()), "InsertValueAtIndex");
    }
  }

  ComPtr<wv::ICoreWebView2ContextMenuItem> MenuItemFor(
      const ContextMenuEntry& entry,
      const std::vector<ComPtr<wv::ICoreWebView2ContextMenuItem>>& offered) {
    if (entry.kind == ContextMenuEntry::Kind::BuiltIn) {
      return entry.offered_index < offered.size() ? offered[entry.offered_index] : nullptr;
    }
    const auto environment9 =
        Require(environment_.As<wv::ICoreWebView2Environment9>(), "ICoreWebView2Environment9");
    ComPtr<wv::ICoreWebView2ContextMenuItem> item;
    if (entry.kind == ContextMenuEntry::Kind::Separator) {
      Check(environment9->CreateContextMenuItem(L"", nullptr, wv::ContextMenuItemKind::Separator,
                                                item.Receive()),
            "CreateContextMenuItem");
      return item;
    }
    // A missing icon resource leaves the item without icon.
    const auto icon = IconStream(
        entry.icon_resource.empty() || !engine_.icon ? "" : engine_.icon(entry.icon_resource));
    Check(environment9->CreateContextMenuItem(platform::Utf8ToWide(entry.label).c_str(), icon.get(),
                                              wv::ContextMenuItemKind::Command, item.Receive()),
          "CreateContextMenuItem");
    const ShellCommand command = entry.command;
    EventRegistrationToken token{};
    Check(item->add_CustomItemSelected(
              EventHandler<wv::ICoreWebView2CustomItemSelectedEventHandler,
                           wv::ICoreWebView2ContextMenuItem*, IUnknown*>(
                  [this, command](wv::ICoreWebView2ContextMenuItem*, IUnknown*) {
                    if (events_.OnContextMenuCommand) events_.OnContextMenuCommand(*this, command);
                  })
                  .get(),
              &token),
          "CustomItemSelected");
    return item;
  }

  void Close() {
    ++activation_;  // a creation still under way finds itself outdated
    activating_ = false;
    AnswerPendingRequest();
    StopReportingPageErrors();
    if (controller_) controller_->Close();
    web_view_ = nullptr;
    controller_ = nullptr;
    environment_ = nullptr;
    environment_use_.reset();
  }

  HWND parent_;
  RECT bounds_;
  WebView2Engine engine_;
  bool joined_apartment_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  std::string folder_;
  bool exclusive_ = false;
  bool private_ = false;
  std::string uri_;
  bool visible_ = true;
  bool shown_by_window_ = true;
  BrowserEvents events_;
  EngineRecoveryBudget recoveries_;

  unsigned activation_ = 0;
  bool activating_ = false;
  std::unique_ptr<WebView2EnvironmentUse> environment_use_;
  ComPtr<wv::ICoreWebView2Environment> environment_;
  ComPtr<wv::ICoreWebView2Controller> controller_;
  ComPtr<wv::ICoreWebView2> web_view_;
  // A new-window request this control answers once its web view exists.
  ComPtr<wv::ICoreWebView2NewWindowRequestedEventArgs> pending_request_;
  ComPtr<wv::ICoreWebView2Deferral> pending_deferral_;
  // The web view's DevTools protocol receivers this control listens to, with their tokens.
  std::vector<
      std::pair<ComPtr<wv::ICoreWebView2DevToolsProtocolEventReceiver>, EventRegistrationToken>>
      page_error_receivers_;
};

void EngineNewWindowRequest::OpenIn(BrowserControl& control) {
  auto* target = dynamic_cast<WebView2BrowserControl*>(&control);
  if (target == nullptr || opened_ || target->IsActive() || !environment_) {
    throw std::logic_error("A new window opens once, in a fresh browser of this toolkit");
  }
  ComPtr<wv::ICoreWebView2Deferral> deferral;
  Check(args_->GetDeferral(deferral.Receive()), "GetDeferral");
  opened_ = true;
  target->StartAsNewWindow(environment_, args_, std::move(deferral));
}

}  // namespace

void StartWebView2EnvironmentEarly(const WebView2Engine& engine, const std::string& folder,
                                   bool exclusive) {
  // The environment outlives any one control: the thread stays in the apartment.
  if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return;
  try {
    engine.require_supported_runtime();
    const auto options = EnvironmentOptionsFor(exclusive);
    ReserveWebView2Environment(
        folder, exclusive,
        [&](wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
          return engine.create_environment(folder, options.get(), handler);
        });
  } catch (const std::exception&) {
    // The control's own activation meets the same trouble and reports it.
  }
}

WebView2Engine LoaderEngine(const std::string& loader_path) {
  WebView2Engine engine;
  engine.require_supported_runtime = [loader_path] {
    webview2::ProcessLoaderLibrary(loader_path).RequireSupportedRuntime();
  };
  engine.create_environment =
      [loader_path](const std::string& folder, wv::ICoreWebView2EnvironmentOptions* options,
                    wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
        return webview2::ProcessLoaderLibrary(loader_path)
            .CreateEnvironment(folder, options, handler);
      };
  engine.icon = [](const std::string& name) {
    Bytes bytes;
    LoadResourceBytes(name, bytes);
    return std::string(bytes.begin(), bytes.end());
  };
  return engine;
}

std::unique_ptr<Win32BrowserControl> CreateWin32BrowserControl(HWND parent, const RECT& bounds,
                                                               WebView2Engine engine) {
  return std::make_unique<WebView2BrowserControl>(parent, bounds, std::move(engine));
}

}  // namespace velumbra
