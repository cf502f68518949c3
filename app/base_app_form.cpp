/*
 * Implements the main window's behaviour on top of MainWindowView and the shell services. The
 * constructor wires the window's events, each run through Guarded. FormCreate then applies the
 * window options and builds either the single browser WebView_ or tab pages, whose engines start
 * only after the first FormShow. Browser event handlers decide at once and defer, through Later,
 * anything that shows or closes a window; alive_ and window_destroyed_ stop deferred work after
 * the form or window is gone. HideToTray keeps the last bounds in hidden_bounds_ for ShowAgain and
 * SaveWindowPosition.
 */
#include "app/base_app_form.h"

#include <chrono>
#include <exception>
#include <filesystem>

#include "app/development_channel.h"
#include "app/hotkey_code.h"
#include "app/page_loaded_flag.h"
#include "app/shell_texts.h"
#include "app/splash_rules.h"
#include "app/tab_rules.h"
#include "app/tray_rules.h"
#include "app/window_plan.h"
#include "app/window_position.h"
#include "browser/engine_folder.h"
#include "browser/tab_caption.h"
#include "extras/folder_removal.h"
#include "extras/log_file.h"
#include "platform/utf8_path.h"

namespace velumbra {

TBase_APP_Form::TBase_APP_Form(MainWindowView& view, const OptionSet& options, StartupValues values,
                               ShellServices services)
    : view_(view), options_(options), values_(std::move(values)), services_(std::move(services)) {
  // The window handlers capture this directly; only the tasks queued by Later also check alive_.
  view_.SetEvents(WindowEvents());
  view_.SetCaption(kDesignerCaption);
}

// Each queued task holds its own copy of the shared flag, so it sees false and skips its action
// after this object is gone.
TBase_APP_Form::~TBase_APP_Form() { *alive_ = false; }

void TBase_APP_Form::Guarded(const std::function<void()>& handler) {
  services_.messages.RunGuarded(handler);
}

// An engine's event handler decides at once and leaves what shows a window, closes one or
// waits to the message loop: the engine is blocked until its handler returns.
void TBase_APP_Form::Later(std::function<void()> action) {
  // Capturing alive_ by value keeps the flag alive past the form. The task dereferences this only
  // after *alive confirms the form still exists.
  services_.program.RunOnUiThread([this, alive = alive_, action = std::move(action)] {
    if (*alive && !window_destroyed_) Guarded(action);
  });
}

MainWindowEvents TBase_APP_Form::WindowEvents() {
  MainWindowEvents events;
  events.OnShow = [this] { Guarded([this] { FormShow(); }); };
  events.OnSystemCommand = [this](int id) { Guarded([this, id] { SysCommandHandler(id); }); };
  events.OnTabDoubleClick = [this](int index) {
    Guarded([this, index] { PageControlMouseDown(index, true); });
  };
  events.OnCloseButtonClick = [this] { Guarded([this] { FCloseBtnClick(); }); };
  events.OnHide = [this] { Guarded([this] { FormHide(); }); };
  events.OnCloseQuery = [this] {
    bool may_close = false;  // a failed query keeps the window
    Guarded([this, &may_close] { may_close = FormCloseQuery(ExitPath::CloseBox); });
    return may_close;
  };
  // The window is gone: the program ends with it.
  events.OnDestroy = [this] {
    // Set first, so tasks already queued by Later stop running before FormDestroy and termination.
    window_destroyed_ = true;
    Guarded([this] { FormDestroy(); });
    services_.program.TerminateApplication();
  };
  return events;
}

void TBase_APP_Form::FormCreate(const std::string& start_url, bool server_listening) {
  // Reset so FormShow appends the system-menu item and ShowSplashOnce may show the splash.
  Appended_Menu = false;
  Showed_Flash = false;
  start_url_ = start_url;
  if (server_listening) ApplyWindowOptions();
  if (options_.EX_TabStyle) {
    view_.TabStrip().ShowTabs();
    // The first tab is made before the window shows, so AddPageTab leaves its engine unstarted
    // until FormShow.
    AddPageTab(start_url_);
  } else {
    CreateWindowBrowser(start_url_);
  }
  if (options_.EX_Prevent_Screen_Capture) view_.SetExcludedFromCapture(true);
}

void TBase_APP_Form::ApplyWindowOptions() {
  const WindowPlan plan = WindowPlanFor(options_);
  std::optional<WindowRect> saved;
  if (plan.load_saved_position) {
    // When LoadWindowPosition returns nothing, saved stays empty and PlaceWindow places the window
    // without it.
    if (const auto position = LoadWindowPosition(values_.window_position_path)) {
      saved = position->bounds;
    }
  }
  const WindowPlacement placement = PlaceWindow(plan, saved, view_.ScreenBounds());
  // PlaceWindow gives either full bounds or only a width and height; in the second case only the
  // size is set.
  if (placement.bounds) {
    view_.SetBounds(*placement.bounds);
  } else {
    view_.SetSize(placement.width, placement.height);
  }
  view_.SetResizable(plan.resizable);
  view_.SetKeepOnTop(plan.keep_on_top);
  view_.SetMaximized(plan.maximized);
  // Fullscreen is only ever switched on here; a false plan value makes no call.
  if (plan.fullscreen) view_.SetFullscreen(true);
  view_.SetCaption(plan.caption);
  view_.SetTitleButtons(plan.minimize_button, plan.maximize_button);
  view_.SetTheme(plan.theme);
}

void TBase_APP_Form::CreateWindowBrowser(const std::string& start_url) {
  // A browser that already exists is reused and only configured again.
  if (!WebView_) WebView_ = view_.CreateWindowBrowser();
  // Kept hidden until FormShow makes it visible and active.
  WebView_->SetVisible(false);
  WebView_->SetDataFolder(values_.engine_folder);
  WebView_->SetDataFolderExclusive(false);
  WebView_->SetPrivateMode(options_.EX_InprivateMode);
  // The window caption stays EX_Title_String: no title handler for the single browser.
  WebView_->SetEvents(EventsFor(false));
  WebView_->SetUri(start_url);
}

void TBase_APP_Form::FormShow() {
  // The version check runs on every show, not only the first.
  services_.program.CheckNewVersion();
  if (WebView_) {
    WebView_->SetVisible(true);
    // Skipped for an engine already active, so repeated shows do not start it again.
    if (!WebView_->IsActive()) WebView_->SetActive(true);
  }
  if (!shown_once_) {
    shown_once_ = true;
    // Tab pages wait for the window's first show before their engines start.
    for (int index = 0; index < view_.TabStrip().TabCount(); ++index)
      ActivatePage(view_.TabStrip().TabBrowser(index));
  }
  // Showing the window hides the tray icon; FormHide decides whether it comes back.
  services_.windows.SetTrayIconVisible(false);
  if (!Appended_Menu) {
    view_.AppendSystemMenuSeparator();
    const std::string about = SystemMenuAboutText(options_.EX_Language_ID, options_.EX_SoftName);
    // An empty text adds no item, but the separator is still appended.
    if (!about.empty()) view_.AppendSystemMenuItem(AboutCommandId, about);
    Appended_Menu = true;
  }
  ShowSplashOnce();
}

void TBase_APP_Form::ShowSplashOnce() {
  if (!ShouldShowSplash(options_, Showed_Flash)) return;
  // The splash waits for a page loaded after it appeared.
  SetPageLoadedFlag(false);
  services_.windows.ShowSplash();
  // Set only after ShowSplash returns, so if it throws Showed_Flash stays false and a later show
  // tries again.
  Showed_Flash = true;
}

void TBase_APP_Form::SysCommandHandler(int command_id) {
  if (command_id != AboutCommandId) return;
  services_.windows.ShowAboutBox();
  // The application style is selected again after the About box call.
  services_.windows.SelectApplicationStyle();
}

void TBase_APP_Form::FormDestroy() {
  // Only the single browser's profile is handled. In tab mode WebView_ is null and this returns at
  // once, which also covers the call from RemovePage.
  if (!WebView_) return;
  const auto profile =
      ProfileFolderToDeleteOnExit(options_, platform::PathFromUtf8(values_.engine_folder));
  // Set before the browser is deactivated, while the close has not yet happened.
  WebView_->SetProfileDeletedAfterClose(profile.has_value());
  WebView_->SetActive(false);
  if (!profile) return;
  // The engine's processes let go of the profile's files some time after the close.
  WebView_->WaitForProfileRelease(kProfileReleaseLimit);
  const auto remains = RemoveFolderTree(*profile);  // what the engine still holds stays
  if (!remains.empty())
    DebugLog("Profile folder not wholly deleted at exit: " + RemainsText(remains));
}

BrowserEvents TBase_APP_Form::EventsFor(bool with_title) {
  BrowserEvents events;
  events.OnActive = [this](BrowserControl& sender) { WebViewActive(sender); };
  events.OnAcceleratorKeyPressed = [this](BrowserControl& sender, const KeyPress& key,
                                          bool& handled) {
    WebViewAcceleratorKeyPressed(sender, key, handled);
  };
  events.OnContextMenuRequested = [this](BrowserControl& sender,
                                         const std::vector<std::string>& offered) {
    return WebViewContextMenuRequested(sender, offered);
  };
  events.OnContextMenuCommand = [this](BrowserControl& sender, ShellCommand command) {
    WebViewContextMenuCommand(sender, command);
  };
  // Only tab browsers get the title handler, since their tab captions follow the document title.
  if (with_title) {
    events.OnDocumentTitleChanged = [this](BrowserControl& sender) {
      WebViewDocumentTitleChanged(sender);
    };
  }
  events.OnDomContentLoaded = [this](BrowserControl& sender) { WebViewDomContentLoaded(sender); };
  events.OnNewWindowRequested = [this](BrowserControl& sender, NewWindowRequest& request) {
    WebViewNewWindowRequested(sender, request);
  };
  events.OnEngineTrouble = [this](BrowserControl& sender, EngineTrouble trouble) {
    WebViewEngineTrouble(sender, trouble);
  };
  return events;
}

BrowserControl& TBase_APP_Form::AddPageTab(const std::string& url) {
  BrowserControl& browser = NewPageTab(url);
  // Later tabs start at once; the first waits for the window's first show.
  if (shown_once_) ActivatePage(browser);
  return browser;
}

BrowserControl& TBase_APP_Form::NewPageTab(const std::string& url) {
  BrowserControl& browser = view_.TabStrip().AddTabPage();
  // Runs for each new tab; every tab shares this one data folder.
  PrepareSharedPageFolder(values_.shared_page_folder);
  browser.SetDataFolder(values_.shared_page_folder);
  browser.SetDataFolderExclusive(false);
  browser.SetUri(url);
  browser.SetPrivateMode(options_.EX_InprivateMode);
  browser.SetEvents(EventsFor(true));
  UpdateCloseButton();
  return browser;
}

void TBase_APP_Form::ActivatePage(BrowserControl& browser) {
  // Skipped for a started browser, so FormShow's loop and AddPageTab never start the same engine
  // twice.
  if (browser.IsActive()) return;
  try {
    browser.SetActive(true);
  } catch (const std::exception& error) {
    // A start that fails is reported and the tab stays, unstarted.
    services_.messages.ShowError(error.what(), "出错啦");
  }
}

BrowserControl* TBase_APP_Form::FindPageTab(const std::string& url) {
  std::vector<std::string> uris;
  const int count = view_.TabStrip().TabCount();
  // reserve takes a size_t, and a count of zero or less needs no room.
  if (count > 0) uris.reserve(static_cast<std::size_t>(count));
  for (int index = 0; index < count; ++index) {
    uris.push_back(view_.TabStrip().TabBrowser(index).CurrentUri());
  }
  // The index found is into uris, which were collected in tab order, so it also names the tab.
  const auto found = FindTabByUri(uris, url);
  if (!found) return nullptr;
  view_.TabStrip().SelectTab(*found);
  UpdateCloseButton();
  return &view_.TabStrip().TabBrowser(*found);
}

void TBase_APP_Form::RemovePage(int tab_index) {
  view_.TabStrip().RemoveTab(tab_index);
  // A page's end runs the window's destroy handling, as the window's own end does.
  FormDestroy();
  // Close-button visibility follows the new tab count.
  UpdateCloseButton();
}

void TBase_APP_Form::PageControlMouseDown(int tab_index, bool double_click) {
  // The range check keeps an index outside the strip from reaching TabClosesOnDoubleClick and
  // RemovePage.
  if (double_click && tab_index >= 0 && tab_index < view_.TabStrip().TabCount() &&
      TabClosesOnDoubleClick(tab_index)) {
    RemovePage(tab_index);
  }
}

void TBase_APP_Form::FCloseBtnClick() {
  const auto closing =
      TabClosedByButton(view_.TabStrip().ActiveTabIndex(), view_.TabStrip().TabCount());
  // When TabClosedByButton gives no index, nothing closes.
  if (closing) RemovePage(*closing);
}

void TBase_APP_Form::ReloadPages() {
  auto reload = [](BrowserControl& browser) {
    // Inactive browsers have not loaded a page and are left alone.
    if (browser.IsActive() && ReloadsAutomatically(browser.CurrentUri())) browser.Reload();
  };
  if (WebView_) reload(*WebView_);
  for (int index = 0; index < view_.TabStrip().TabCount(); ++index)
    reload(view_.TabStrip().TabBrowser(index));
}

void TBase_APP_Form::UpdateCloseButton() {
  // When no size fits the scale, both the button size and the image size are passed as 0.
  const auto size = CloseButtonSizeForScale(view_.CurrentScalePercent());
  view_.TabStrip().SetCloseButton(CloseButtonVisible(view_.TabStrip().TabCount()),
                                  size ? size->button : 0, size ? size->image : 0,
                                  Translate(ShellText::CloseCurrentPage, options_.EX_Language_ID));
}

void TBase_APP_Form::WebViewActive(BrowserControl& sender) {
  BrowserSettings settings = BrowserSettingsFor(options_);
  // Page errors are reported only in a development run, whatever BrowserSettingsFor chose.
  settings.report_page_errors = values_.development;
  sender.ApplySettings(settings);
  // Runs on every activation, so each browser that starts gets its own host object.
  ExposeHostObject(&sender);
}

void TBase_APP_Form::ExposeHostObject(BrowserControl* view) {
  if (!options_.EX_Supports_API || view == nullptr) return;
  auto object =
      std::make_shared<TmyAutomation>(services_.host_actions, TrustedHostOrigin(StartUrl()));
  try {
    view->AddHostObject(kHostObjectName, std::move(object));
  } catch (const std::exception& error) {
    // The message box is deferred because this still runs inside the engine's event.
    Later([this, text = std::string("装载AddHostObject 出现错误: ") + error.what()] {
      services_.messages.ShowMessage(text);
    });
  }
}

void TBase_APP_Form::CloseMainWindow() { view_.Close(); }

bool TBase_APP_Form::FormCloseQuery(ExitPath path) {
  const ExitResult result = RunExit(path, options_, services_.exit_prompts);
  switch (result.outcome) {
    case ExitOutcome::HideToTray:
      // False keeps the window; it is only hidden.
      HideToTray();
      return false;
    case ExitOutcome::Stay:
      return false;
    case ExitOutcome::Exit:
      break;
  }
  // Reached only on Exit, and the position is written only when RunExit asks for it.
  if (result.save_window_position) SaveWindowPosition();
  return true;
}

// A hidden window has no place of its own on every desktop: its last one is kept here, so
// it comes back there and a save while it is hidden writes that place.
void TBase_APP_Form::HideToTray() {
  hidden_bounds_ = view_.Bounds();
  view_.Hide();
  view_.SetTaskbarButton(false);
}

void TBase_APP_Form::ShowAgain() {
  // Bounds are restored only if the window is still hidden; a window shown in the meantime keeps
  // its place. hidden_bounds_ is cleared either way.
  if (hidden_bounds_ && !view_.IsVisible()) view_.SetBounds(*hidden_bounds_);
  hidden_bounds_.reset();
  view_.Show();
}

void TBase_APP_Form::FormHide() {
  services_.windows.SetTrayIconVisible(TrayIconShownWhileHidden(options_));
}

void TBase_APP_Form::TrayIconClick() {
  ShowAgain();
  // Unlike N_ShowClick, a tray-icon click gives back the taskbar button that HideToTray removed.
  view_.SetTaskbarButton(true);
}

// The taskbar button stays as it was: after a hide to the tray the window comes back
// without one.
void TBase_APP_Form::N_ShowClick() { ShowAgain(); }

void TBase_APP_Form::N_AboutClick() { services_.windows.ShowAboutBox(); }

void TBase_APP_Form::N_ExitClick() {
  const ExitResult result = RunExit(ExitPath::TrayMenuExit, options_, services_.exit_prompts);
  // HideToTray and Stay both return here, so this path never hides the window.
  if (result.outcome != ExitOutcome::Exit) return;
  if (result.save_window_position) SaveWindowPosition();
  // Terminates directly instead of closing the window, so FormCloseQuery is not reached on this
  // path.
  services_.program.TerminateApplication();
}

void TBase_APP_Form::HotKeyToggle(std::uint32_t hot_key) {
  switch (DecideHotKeyToggle(hot_key, options_, view_.IsVisible())) {
    case HotKeyToggleAction::Hide:
      HideToTray();
      break;
    case HotKeyToggleAction::Show:
      ShowAgain();
      view_.SetTaskbarButton(true);
      // A hotkey show restores the taskbar button like a tray click, and also raises the window.
      view_.BringToFront();
      break;
    case HotKeyToggleAction::None:
      break;
  }
}

void TBase_APP_Form::SaveWindowPosition() {
  SavedWindowPosition position;
  position.scale = view_.CurrentScalePercent();
  // Hidden to the tray with bounds kept, the kept bounds are written; visible, or never hidden,
  // the view's current bounds are written.
  position.bounds = view_.IsVisible() || !hidden_bounds_ ? view_.Bounds() : *hidden_bounds_;
  try {
    // The qualified name calls the free function, not this member of the same name.
    velumbra::SaveWindowPosition(values_.window_position_path, position);
  } catch (const std::exception&) {
    // A position that cannot be written is not worth keeping the program from ending.
  }
}

BrowserControl* TBase_APP_Form::ClearTargetBrowser() {
  const int active = view_.TabStrip().ActiveTabIndex();
  // ChooseClearTarget is told whether a single browser exists and whether a tab is active, an
  // index of 0 or more.
  switch (ChooseClearTarget(options_, WebView_ != nullptr, active >= 0)) {
    case ClearTarget::MainBrowser:
      return WebView_.get();
    case ClearTarget::ActivePage:
      return &view_.TabStrip().TabBrowser(active);
    case ClearTarget::None:
      break;
  }
  return nullptr;
}

void TBase_APP_Form::ClearBrowserCache() {
  const std::uint8_t kind = services_.windows.AskClearBrowsingData();
  BrowserControl* target = ClearTargetBrowser();
  // The dialog is asked first, so it appears even when there is no active browser to clear.
  if (kind == kClearNothing || target == nullptr || !target->IsActive()) return;
  // The completion message is deferred with Later, like every other box raised from an engine
  // callback here.
  target->ClearBrowsingData(KindsToClear(kind), [this] {
    Later([this] {
      services_.messages.ShowInformation(std::string(kClearDoneMessage),
                                         std::string(kClearDoneCaption));
    });
  });
}

void TBase_APP_Form::WebViewAcceleratorKeyPressed(BrowserControl& /*sender*/, const KeyPress& key,
                                                  bool& handled) {
  const AcceleratorDecision decision = DecideAcceleratorKey(key, options_);
  // handled is only ever set to true, never cleared, so an earlier true stands.
  if (decision.handled) handled = true;
  switch (decision.action) {
    case AcceleratorAction::ClearBrowserCache:
      // Clearing asks through a dialog, so it waits for the message loop.
      Later([this] { ClearBrowserCache(); });
      break;
    case AcceleratorAction::CloseMainWindow:
      Later([this] { CloseMainWindow(); });
      break;
    case AcceleratorAction::None:
      break;
  }
}

std::vector<ContextMenuEntry> TBase_APP_Form::WebViewContextMenuRequested(
    BrowserControl& /*sender*/, const std::vector<std::string>& offered_items) {
  return BuildContextMenu(offered_items, options_);
}

void TBase_APP_Form::WebViewContextMenuCommand(BrowserControl& /*sender*/, ShellCommand command) {
  switch (command) {
    case ShellCommand::ClearCache:
      Later([this] { ClearBrowserCache(); });
      break;
    case ShellCommand::About:
      Later([this] { services_.windows.ShowAboutBox(); });
      break;
    case ShellCommand::Exit:
      Later([this] { CloseMainWindow(); });
      break;
  }
}

void TBase_APP_Form::WebViewDocumentTitleChanged(BrowserControl& sender) {
  const int index = view_.TabStrip().TabIndexOf(sender);
  // A sender not in the strip, index -1, changes no caption.
  if (index >= 0)
    view_.TabStrip().SetTabCaption(index, TabCaptionFromTitle(sender.DocumentTitle()));
}

void TBase_APP_Form::WebViewDomContentLoaded(BrowserControl& sender) {
  // Every loaded page sets the flag that the splash waits for after ShowSplashOnce cleared it.
  SetPageLoadedFlag(true);
  view_.MarkPageLoaded();
  // Checked once, on the first loaded page, and only when the host object is offered.
  if (!first_landing_checked_ && options_.EX_Supports_API) {
    first_landing_checked_ = true;
    if (const auto note = LandingOutsideTrustedOrigin(StartUrl(), sender.CurrentUri()))
      DebugLog(*note);
  }
}

void TBase_APP_Form::WebViewEngineTrouble(BrowserControl& /*sender*/, EngineTrouble trouble) {
  // Every trouble other than FolderInUse is shown as repeated crashing.
  const ShellText text = trouble == EngineTrouble::FolderInUse ? ShellText::EngineFolderInUse
                                                               : ShellText::EngineCrashedRepeatedly;
  services_.messages.ShowError(Translate(text, options_.EX_Language_ID), "出错啦");
}

void TBase_APP_Form::WebViewNewWindowRequested(BrowserControl& sender, NewWindowRequest& request) {
  const std::string& uri = request.Uri();
  if (!options_.EX_TabStyle) {
    // A blank window is one the page means to fill itself: loading it here would only take
    // the application's page away.
    if (IsBlankWindowAddress(uri)) return;
    // The request stays in the single browser.
    sender.SetUri(uri);
    return;
  }
  // An open tab already at this address is pointed at it again instead of opening another tab.
  if (BrowserControl* found = FindPageTab(uri)) {
    found->SetUri(uri);
    return;
  }
  // The new tab becomes the page's window, so the page keeps its opener and form data.
  BrowserControl& tab = NewPageTab(uri);
  try {
    // If OpenIn throws, the new tab stays, unstarted, with the address NewPageTab gave it.
    request.OpenIn(tab);
  } catch (const std::exception& error) {
    // The engine's event is still running: the box waits for it to return.
    Later(
        [this, text = std::string(error.what())] { services_.messages.ShowError(text, "出错啦"); });
  }
}

}  // namespace velumbra
