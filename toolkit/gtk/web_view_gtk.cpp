#include "toolkit/gtk/web_view_gtk.h"

#include <gdk/gdkkeysyms.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "browser/engine_recovery_rules.h"
#include "browser/host_object_bridge.h"
#include "browser/page_error_line.h"
#include "extras/log_file.h"
#include "toolkit/gtk/engine_names_gtk.h"
#include "toolkit/gtk/ui_thread_gtk.h"
#include "toolkit/gtk/web_context_gtk.h"

namespace velumbra {

namespace {

constexpr const char* kEventsWorldName = "velumbra-events";
constexpr const char* kEventsHandlerName = "velumbraEvents";
constexpr const char* kPageErrorsHandlerName = "velumbraPageErrors";
// Uncaught errors, unhandled rejections and console.error, each with the page's address.
constexpr const char* kPageErrorsScript = R"(
(() => {
  const handler = window.webkit.messageHandlers.velumbraPageErrors;
  const send = (kind, text) => {
    try { handler.postMessage(`${kind} in ${location.href}: ${text}`); } catch (ignored) {}
  };
  window.addEventListener('error', (e) => send('script error',
      e.filename ? `${e.message} (${e.filename}:${e.lineno}:${e.colno})` : e.message));
  window.addEventListener('unhandledrejection', (e) => send('unhandled rejection', String(e.reason)));
  const error = console.error;
  console.error = function (...args) {
    send('console.error', args.map(String).join(' '));
    return error.apply(this, args);
  };
})();
)";

// The failure of a load that was under way when the engine's network process ended: the
// engine's internal error, which no answer of a server or of the network gives.
constexpr const char* kEngineErrorDomain = "WebKitErrorDomain";
constexpr int kEngineInternalError = 300;
// How long the engine takes to have a new network process ready for a load.
constexpr guint kNetworkRestartDelayMs = 1000;

// Tells the shell when the top-level document's content has loaded.
constexpr const char* kDomContentLoadedScript =
    "document.addEventListener('DOMContentLoaded', () => "
    "window.webkit.messageHandlers.velumbraEvents.postMessage('DOMContentLoaded'));";

class WebKitBrowserControl;

// A page's new-window request as WebKit raises it: a control that takes it over gets a view
// related to the page's, which the signal returns as the new window.
class RelatedViewRequest final : public NewWindowRequest {
 public:
  RelatedViewRequest(std::string uri, WebKitBrowserControl& opener)
      : uri_(std::move(uri)), opener_(opener) {}
  const std::string& Uri() const override { return uri_; }
  void OpenIn(BrowserControl& control) override;
  // The new window's view for the engine; null when no control took the request.
  GtkWidget* view() const { return view_; }

 private:
  std::string uri_;
  WebKitBrowserControl& opener_;
  GtkWidget* view_ = nullptr;
};

class WebKitBrowserControl final : public GtkBrowserControl {
 public:
  WebKitBrowserControl() {
    container_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    g_object_ref_sink(container_);
  }

  ~WebKitBrowserControl() override {
    *alive_ = false;
    DestroyView();
    gtk_widget_destroy(container_);
    g_object_unref(container_);
  }

  GtkWidget* container() const override { return container_; }

  void SetDataFolder(const std::string& folder) override {
    RefuseWhileActive();
    folder_ = folder;
  }
  void SetDataFolderExclusive(bool) override { RefuseWhileActive(); }
  void SetPrivateMode(bool private_mode) override {
    RefuseWhileActive();
    private_ = private_mode;
  }

  void SetUri(const std::string& uri) override {
    uri_ = uri;
    if (view_ != nullptr && ready_) webkit_web_view_load_uri(view_, uri.c_str());
  }

  std::string CurrentUri() const override {
    if (view_ != nullptr) {
      if (const char* current = webkit_web_view_get_uri(view_)) return current;
    }
    return uri_;
  }

  void Reload() override {
    if (view_ != nullptr) webkit_web_view_reload(view_);
  }

  void SetActive(bool active) override {
    if (active == (view_ != nullptr)) return;
    if (!active) {
      DestroyView();
      return;
    }
    RequireEngineVersion();
    CreateView(nullptr);
    CompleteActivation(true);
  }

  // Starts this control with a view related to the opener's (same web process and context),
  // which the engine fills as the page's new window: the control loads nothing itself.
  WebKitWebView* StartRelatedTo(const WebKitBrowserControl& opener) {
    if (view_ != nullptr || opener.view_ == nullptr) {
      throw std::logic_error("The new window needs a fresh browser and a running opener");
    }
    CreateView(opener.view_);
    web_process_sharers_ = opener.web_process_sharers_;
    CompleteActivation(false);
    return view_;
  }

  bool IsActive() const override { return view_ != nullptr; }

  void SetProfileDeletedAfterClose(bool deleted) override {
    profile_deleted_after_close_ = deleted;
  }

  void SetVisible(bool visible) override { gtk_widget_set_visible(container_, visible); }

  void ApplySettings(const BrowserSettings& settings) override {
    zoom_control_ = settings.zoom_control;
    WebKitSettings* engine = webkit_web_view_get_settings(view_);
    // Another engine's default is swipe on: the shell only ever switches it off.
    webkit_settings_set_enable_back_forward_navigation_gestures(engine,
                                                                !settings.swipe_navigation_off);
    // Without developer extras the engine's inspector opens by no key and no menu.
    webkit_settings_set_enable_developer_extras(engine, settings.developer_tools ? TRUE : FALSE);
    if (!settings.user_agent.empty()) {
      webkit_settings_set_user_agent(engine, settings.user_agent.c_str());
    }
    if (settings.report_page_errors) ReportPageErrors();
  }

  void AddHostObject(const std::string& name, std::shared_ptr<TmyAutomation> object) override {
    if (view_ == nullptr) throw std::runtime_error("The browser is not active");
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
    if (host_object_ == nullptr &&
        !webkit_user_content_manager_register_script_message_handler_with_reply(
            content, kHostBridgeHandlerName, kHostBridgeWorldName)) {
      throw std::runtime_error("The script message handler could not be registered");
    }
    host_object_ = std::move(object);
    AddScript(content, HostObjectPageScript(name), nullptr);
    AddScript(content, HostObjectRelayScript(), kHostBridgeWorldName);
  }

  void ClearBrowsingData(BrowsingDataKinds kinds, std::function<void()> on_success) override {
    if (view_ == nullptr) return;
    // WebKit keeps neither saved passwords nor autofill data: those kinds have nothing to
    // clear here.
    int types = 0;
    if (kinds.Contains(BrowsingDataKind::DiskCache)) types |= WEBKIT_WEBSITE_DATA_DISK_CACHE;
    if (kinds.Contains(BrowsingDataKind::CacheStorage)) {
      types |= WEBKIT_WEBSITE_DATA_MEMORY_CACHE | WEBKIT_WEBSITE_DATA_OFFLINE_APPLICATION_CACHE |
               WEBKIT_WEBSITE_DATA_SERVICE_WORKER_REGISTRATIONS;
    }
    if (types == 0) return;
    WebKitWebsiteDataManager* manager =
        webkit_web_context_get_website_data_manager(webkit_web_view_get_context(view_));
    auto* done = new std::function<void()>(std::move(on_success));
    webkit_website_data_manager_clear(
        manager, static_cast<WebKitWebsiteDataTypes>(types), 0, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::function<void()>> callback(
              static_cast<std::function<void()>*>(data));
          if (webkit_website_data_manager_clear_finish(WEBKIT_WEBSITE_DATA_MANAGER(source), result,
                                                       nullptr) &&
              *callback) {
            (*callback)();
          }
        },
        done);
  }

  std::string DocumentTitle() const override {
    const char* title = view_ != nullptr ? webkit_web_view_get_title(view_) : nullptr;
    return title != nullptr ? title : "";
  }

  void SetEvents(BrowserEvents events) override { events_ = std::move(events); }

 private:
  void RefuseWhileActive() const {
    if (view_ != nullptr) throw std::logic_error("Only an inactive browser takes this option");
  }

  // The host object's replies need the script-message replies of WebKitGTK 2.40.
  static void RequireEngineVersion() {
    if (webkit_get_major_version() < 2 ||
        (webkit_get_major_version() == 2 && webkit_get_minor_version() < 40)) {
      throw std::runtime_error("WebKitGTK 2.40.0 or higher is required (found " +
                               EngineRuntimeVersion() + ")");
    }
  }

  static void RunSoon(std::function<void()> action) { RunSoonOnGtkMainLoop(std::move(action)); }

  // Activation completes asynchronously, as the engine's does on every platform.
  void CompleteActivation(bool load_uri) {
    auto alive = alive_;
    RunSoon([this, alive, load_uri] {
      if (!*alive || view_ == nullptr) return;
      ready_ = true;
      if (events_.OnActive) events_.OnActive(*this);
      if (load_uri && !uri_.empty()) webkit_web_view_load_uri(view_, uri_.c_str());
    });
  }

  static void RunAfter(guint delay_ms, std::function<void()> action) {
    if (delay_ms == 0) {
      RunSoon(std::move(action));
      return;
    }
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, delay_ms,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        new std::function<void()>(std::move(action)),
        [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

  static void AddScript(WebKitUserContentManager* content, const std::string& source,
                        const char* world) {
    WebKitUserScript* script =
        world == nullptr
            ? webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                     WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr)
            : webkit_user_script_new_for_world(
                  source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }

  // A related view shares the opener's web process and context; its content manager is its
  // own, as the handlers below belong to this control.
  void CreateView(WebKitWebView* related) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    web_process_sharers_ = std::make_shared<char>();
    view_ = related != nullptr
                ? WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related,
                                               "user-content-manager", content, nullptr))
                : WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context",
                                               WebContextFor(folder_, private_),
                                               "user-content-manager", content, nullptr));
    // Held until DestroyView, so a window that destroys its children first leaves a valid
    // object behind.
    g_object_ref_sink(view_);
    g_object_unref(content);
    WebKitSettings* engine = webkit_web_view_get_settings(view_);
    // The engine defaults of the other platform: developer tools on, and scripts may open
    // windows (the shell turns every such request into a tab or a navigation).
    webkit_settings_set_enable_developer_extras(engine, TRUE);
    webkit_settings_set_javascript_can_open_windows_automatically(engine, TRUE);
    // Without a compositing manager the display asks a window to repaint what a closed menu
    // or dialog uncovered, and the engine's accelerated drawing leaves such areas showing the
    // window's background until its next frame. There it draws without acceleration.
    if (gdk_screen_is_composited(gtk_widget_get_screen(container_)) == FALSE) {
      webkit_settings_set_hardware_acceleration_policy(engine,
                                                       WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    }

    webkit_user_content_manager_register_script_message_handler_in_world(
        content, kEventsHandlerName, kEventsWorldName);
    WebKitUserScript* script = webkit_user_script_new_for_world(
        kDomContentLoadedScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kEventsWorldName, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);

    g_signal_connect(content, "script-message-received::velumbraEvents", G_CALLBACK(OnEventMessage),
                     this);
    g_signal_connect(content, "script-message-with-reply-received::velumbraHost",
                     G_CALLBACK(OnHostMessage), this);
    g_signal_connect(view_, "create", G_CALLBACK(OnCreate), this);
    g_signal_connect(view_, "notify::title", G_CALLBACK(OnTitle), this);
    g_signal_connect(view_, "context-menu", G_CALLBACK(OnContextMenu), this);
    g_signal_connect(view_, "key-press-event", G_CALLBACK(OnKey), this);
    g_signal_connect(view_, "key-release-event", G_CALLBACK(OnKey), this);
    g_signal_connect(view_, "focus-out-event", G_CALLBACK(OnFocusOut), this);
    g_signal_connect(view_, "scroll-event", G_CALLBACK(OnScroll), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(OnWebProcessTerminated), this);
    g_signal_connect(view_, "load-failed", G_CALLBACK(OnLoadFailed), this);

    gtk_box_pack_start(GTK_BOX(container_), GTK_WIDGET(view_), TRUE, TRUE, 0);
    gtk_widget_show(GTK_WIDGET(view_));
  }

  // WebKitGTK's API has no signal for the page's console: a script in the page's own world,
  // which sees its errors and its console, passes them on. Takes effect from the next load.
  void ReportPageErrors() {
    if (view_ == nullptr || reporting_page_errors_) return;
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
    if (!webkit_user_content_manager_register_script_message_handler(content,
                                                                     kPageErrorsHandlerName))
      return;
    reporting_page_errors_ = true;
    AddScript(content, kPageErrorsScript, nullptr);
    g_signal_connect(content, "script-message-received::velumbraPageErrors",
                     G_CALLBACK(OnPageError), this);
  }

  // WebKitGTK 4.1 hands the message over wrapped in a result.
  static void OnPageError(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
    char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
    PrintReportLine(PageReportLine(text != nullptr ? text : ""));
    g_free(text);
  }

  void DestroyView() {
    if (view_ == nullptr) return;
    WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view_);
    g_signal_handlers_disconnect_by_data(content, this);
    g_signal_handlers_disconnect_by_data(view_, this);
    // The page's process ends now rather than when the engine gets round to it, so no write
    // of the page reaches the profile after the view is gone (the profile may be deleted
    // next). A process that related views still show ends with the last of them: ending it
    // earlier would raise their events while the window logic is going.
    if (web_process_sharers_.use_count() == 1) webkit_web_view_terminate_web_process(view_);
    web_process_sharers_.reset();
    if (profile_deleted_after_close_) EndStorageProcesses();
    gtk_widget_destroy(GTK_WIDGET(view_));
    g_object_unref(view_);
    view_ = nullptr;
    ready_ = false;
    reporting_page_errors_ = false;
    host_object_.reset();
  }

  // The page's process ended without being asked to: the page is loaded again, in a new one.
  static void OnWebProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                     gpointer self) {
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    auto* control = static_cast<WebKitBrowserControl*>(self);
    control->RecoverSoon(EngineProcessFailure::PageProcessExited, control->CurrentUri(),
                         reason == WEBKIT_WEB_PROCESS_CRASHED ? "page process crashed"
                                                              : "page process out of memory");
  }

  // The engine starts a new network process by itself for the next load; the load that was
  // under way when the old one ended fails and is made again.
  static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                               gpointer self) {
    if (error == nullptr || uri == nullptr ||
        error->domain != g_quark_from_static_string(kEngineErrorDomain) ||
        error->code != kEngineInternalError) {
      return FALSE;
    }
    static_cast<WebKitBrowserControl*>(self)->RecoverSoon(
        EngineProcessFailure::NetworkProcessExited, uri, "network process ended");
    return FALSE;
  }

  // Runs the recovery the rule allows from the main loop, after the engine's signal. A load
  // made at once after a lost network process is dropped while the engine starts its new one:
  // that recovery waits a moment.
  void RecoverSoon(EngineProcessFailure failure, const std::string& page, const char* what) {
    const EngineRecovery recovery = recoveries_.Decide(failure, std::chrono::steady_clock::now());
    DebugLog(std::string("The browser engine's ") + what + " at " + page +
             (recovery == EngineRecovery::GiveUp ? ": given up" : ": loading the page again"));
    const guint delay_ms =
        failure == EngineProcessFailure::NetworkProcessExited ? kNetworkRestartDelayMs : 0;
    auto alive = alive_;
    RunAfter(delay_ms, [this, alive, recovery, page] {
      if (!*alive || view_ == nullptr) return;
      if (recovery == EngineRecovery::GiveUp) {
        if (events_.OnEngineTrouble)
          events_.OnEngineTrouble(*this, EngineTrouble::CrashedRepeatedly);
        return;
      }
      // A page that never finished loading has no address of its own yet: the one asked for.
      webkit_web_view_load_uri(view_, page.empty() ? uri_.c_str() : page.c_str());
    });
  }

  static void OnEventMessage(WebKitUserContentManager*, JSCValue*, gpointer self) {
    auto* control = static_cast<WebKitBrowserControl*>(self);
    if (control->events_.OnDomContentLoaded) control->events_.OnDomContentLoaded(*control);
  }

  static gboolean OnHostMessage(WebKitUserContentManager*, JSCValue* value,
                                WebKitScriptMessageReply* reply, gpointer self) {
    auto* control = static_cast<WebKitBrowserControl*>(self);
    const HostCallResult result = control->DispatchHostCall(value);
    if (result.succeeded) {
      JSCValue* nothing = jsc_value_new_undefined(jsc_value_get_context(value));
      webkit_script_message_reply_return_value(reply, nothing);
      g_object_unref(nothing);
    } else {
      webkit_script_message_reply_return_error_message(reply, result.error.c_str());
    }
    return TRUE;
  }

  HostCallResult DispatchHostCall(JSCValue* value) {
    if (host_object_ == nullptr) return {false, "No host object"};
    char* text = jsc_value_to_string(value);
    const auto message = nlohmann::json::parse(text != nullptr ? text : "", nullptr, false);
    g_free(text);
    if (!message.is_object()) return {false, "Malformed call"};
    HostCaller caller;
    caller.origin = message.value("origin", "");
    caller.top_level_document = message.value("topLevel", false);
    // The call must also come from the document this view shows.
    if (OriginOfUrl(CurrentUri()) != caller.origin) caller.top_level_document = false;
    std::vector<std::string> arguments;
    if (const auto args = message.find("args"); args != message.end() && args->is_array()) {
      for (const auto& argument : *args) {
        arguments.push_back(argument.is_string() ? argument.get<std::string>() : argument.dump());
      }
    }
    // The object stays alive through the call even if the call closes this view.
    const std::shared_ptr<TmyAutomation> object = host_object_;
    return object->Invoke(message.value("method", ""), arguments, caller);
  }

  // Answered within the signal: a window the page keeps must be returned from it.
  static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
    auto* control = static_cast<WebKitBrowserControl*>(self);
    if (!control->events_.OnNewWindowRequested) return nullptr;
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
    RelatedViewRequest new_window(uri != nullptr ? uri : "", *control);
    control->events_.OnNewWindowRequested(*control, new_window);
    return new_window.view();
  }

  static void OnTitle(WebKitWebView*, GParamSpec*, gpointer self) {
    auto* control = static_cast<WebKitBrowserControl*>(self);
    if (control->events_.OnDocumentTitleChanged) control->events_.OnDocumentTitleChanged(*control);
  }

  static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                WebKitHitTestResult*, gpointer self) {
    static_cast<WebKitBrowserControl*>(self)->RebuildMenu(menu);
    return FALSE;  // the engine shows the edited menu
  }

  void RebuildMenu(WebKitContextMenu* menu) {
    if (!events_.OnContextMenuRequested) return;
    std::vector<WebKitContextMenuItem*> offered_items;
    std::vector<std::string> offered_names;
    for (GList* item = webkit_context_menu_get_items(menu); item != nullptr; item = item->next) {
      auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
      g_object_ref(entry);
      offered_items.push_back(entry);
      offered_names.push_back(MenuItemName(webkit_context_menu_item_get_stock_action(entry)));
    }
    const auto entries = events_.OnContextMenuRequested(*this, offered_names);
    webkit_context_menu_remove_all(menu);
    for (const auto& entry : entries) {
      switch (entry.kind) {
        case ContextMenuEntry::Kind::BuiltIn:
          webkit_context_menu_append(menu, offered_items.at(entry.offered_index));
          break;
        case ContextMenuEntry::Kind::Separator:
          webkit_context_menu_append(menu, webkit_context_menu_item_new_separator());
          break;
        case ContextMenuEntry::Kind::Command:
          webkit_context_menu_append(menu, CommandItem(entry));
          break;
      }
    }
    for (auto* item : offered_items) g_object_unref(item);
  }

  using CommandContext = std::pair<WebKitBrowserControl*, ShellCommand>;

  static void OnCommandActivated(GSimpleAction*, GVariant*, gpointer data) {
    const auto* context = static_cast<CommandContext*>(data);
    WebKitBrowserControl* control = context->first;
    if (control->events_.OnContextMenuCommand) {
      control->events_.OnContextMenuCommand(*control, context->second);
    }
  }

  WebKitContextMenuItem* CommandItem(const ContextMenuEntry& entry) {
    GSimpleAction* action = g_simple_action_new("velumbra-command", nullptr);
    g_signal_connect_data(
        action, "activate", G_CALLBACK(OnCommandActivated), new CommandContext(this, entry.command),
        [](gpointer data, GClosure*) { delete static_cast<CommandContext*>(data); },
        GConnectFlags(0));
    WebKitContextMenuItem* item =
        webkit_context_menu_item_new_from_gaction(G_ACTION(action), entry.label.c_str(), nullptr);
    g_object_unref(action);
    return item;
  }

  // Keys held while the focus leaves are released elsewhere: their next press is a new one.
  static gboolean OnFocusOut(GtkWidget*, GdkEventFocus*, gpointer self) {
    static_cast<WebKitBrowserControl*>(self)->presses_seen_.clear();
    return FALSE;
  }

  static gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer self) {
    return static_cast<WebKitBrowserControl*>(self)->HandleKey(event) ? TRUE : FALSE;
  }

  bool HandleKey(const GdkEventKey* event) {
    const bool ctrl = (event->state & GDK_CONTROL_MASK) != 0;
    const bool pressed = event->type == GDK_KEY_PRESS;
    if (pressed && ctrl && zoom_control_ && HandleZoomKey(event->keyval)) return true;
    const std::uint32_t virtual_key = VirtualKeyOf(event->keyval);
    if (virtual_key == 0) return false;
    // A release counts as the page's only when its press came here as well; a press of a key
    // already down is its auto-repeat.
    bool press_reached_page = true;
    bool repeated = false;
    if (pressed) {
      repeated = !presses_seen_.insert(event->hardware_keycode).second;
    } else {
      press_reached_page = presses_seen_.erase(event->hardware_keycode) > 0;
    }
    const bool alt = (event->state & GDK_MOD1_MASK) != 0;
    KeyPress key;
    key.virtual_key = virtual_key;
    key.kind = pressed ? (alt ? KeyEventKind::SystemKeyDown : KeyEventKind::KeyDown)
                       : (alt ? KeyEventKind::SystemKeyUp : KeyEventKind::KeyUp);
    key.ctrl_held = ctrl;
    key.shift_held = (event->state & GDK_SHIFT_MASK) != 0;
    key.press_reached_page = press_reached_page;
    key.repeated = repeated;
    bool handled = false;
    if (events_.OnAcceleratorKeyPressed) events_.OnAcceleratorKeyPressed(*this, key, handled);
    if (!handled && view_ != nullptr) RunEngineDefaultKey(key);
    return handled;
  }

  // WebKitGTK has no browser accelerator keys of its own: the control does what the
  // engine of the other platform does with the keys the shell let through. The page still
  // gets the key, as it does there.
  void RunEngineDefaultKey(const KeyPress& key) {
    switch (EngineDefaultKeyAction(key)) {
      case EngineKeyAction::Reload:
        webkit_web_view_reload(view_);
        break;
      case EngineKeyAction::ShowDeveloperTools:
        webkit_web_inspector_show(webkit_web_view_get_inspector(view_));
        break;
      case EngineKeyAction::None:
        break;
    }
  }

  bool HandleZoomKey(guint keyval) {
    switch (keyval) {
      case GDK_KEY_plus:
      case GDK_KEY_equal:
      case GDK_KEY_KP_Add:
        Zoom(1.1);
        return true;
      case GDK_KEY_minus:
      case GDK_KEY_KP_Subtract:
        Zoom(1 / 1.1);
        return true;
      case GDK_KEY_0:
      case GDK_KEY_KP_0:
        webkit_web_view_set_zoom_level(view_, 1.0);
        return true;
      default:
        return false;
    }
  }

  void Zoom(double factor) {
    const double level = webkit_web_view_get_zoom_level(view_) * factor;
    webkit_web_view_set_zoom_level(view_, std::clamp(level, 0.25, 5.0));
  }

  static gboolean OnScroll(GtkWidget*, GdkEventScroll* event, gpointer self) {
    auto* control = static_cast<WebKitBrowserControl*>(self);
    if (!control->zoom_control_ || (event->state & GDK_CONTROL_MASK) == 0) return FALSE;
    double delta_y = 0;
    if (event->direction == GDK_SCROLL_UP) delta_y = -1;
    if (event->direction == GDK_SCROLL_DOWN) delta_y = 1;
    if (event->direction == GDK_SCROLL_SMOOTH)
      gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(event), nullptr, &delta_y);
    if (delta_y < 0) control->Zoom(1.1);
    if (delta_y > 0) control->Zoom(1 / 1.1);
    return TRUE;
  }

  GtkWidget* container_ = nullptr;
  WebKitWebView* view_ = nullptr;
  // Shared by the controls whose views share one web process (a page and the windows it
  // opened).
  std::shared_ptr<char> web_process_sharers_;
  bool ready_ = false;
  bool reporting_page_errors_ = false;
  std::string folder_;
  bool private_ = false;
  bool profile_deleted_after_close_ = false;
  std::string uri_;
  bool zoom_control_ = false;
  // Hardware key codes whose press this view received and whose release is still to come.
  std::set<guint16> presses_seen_;
  BrowserEvents events_;
  EngineRecoveryBudget recoveries_;
  std::shared_ptr<TmyAutomation> host_object_;
  // Callbacks queued on the main loop check this before touching the control.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

void RelatedViewRequest::OpenIn(BrowserControl& control) {
  auto* target = dynamic_cast<WebKitBrowserControl*>(&control);
  if (target == nullptr || view_ != nullptr || target->IsActive()) {
    throw std::logic_error("A new window opens once, in a fresh browser of this toolkit");
  }
  view_ = GTK_WIDGET(target->StartRelatedTo(opener_));
}

}  // namespace

std::unique_ptr<GtkBrowserControl> CreateGtkBrowserControl() {
  return std::make_unique<WebKitBrowserControl>();
}

std::string EngineRuntimeVersion() {
  return std::to_string(webkit_get_major_version()) + "." +
         std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

}  // namespace velumbra
