// TBase_APP_Form: the main window's logic. Once the session has copied the content out,
// prepared the engine folder and started the server, it applies the window options, creates
// the single browser or the tabs at the start URL, and handles the events of the window and
// of every browser. The toolkit draws it through MainWindowView.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/exit_rules.h"
#include "app/main_window_view.h"
#include "app/shell_services.h"
#include "app/startup_values.h"
#include "payload/option_set.h"

namespace velumbra {

class TBase_APP_Form {
 public:
  TBase_APP_Form(MainWindowView& view, const OptionSet& options, StartupValues values,
                 ShellServices services);
  ~TBase_APP_Form();
  TBase_APP_Form(const TBase_APP_Form&) = delete;
  TBase_APP_Form& operator=(const TBase_APP_Form&) = delete;

  // The window's part of start-up: the window options when the server listens (otherwise the
  // window keeps its designed look), the single browser or the first tab at `start_url`, and
  // the exclusion from screen capture.
  void FormCreate(const std::string& start_url, bool server_listening);
  void FormShow();
  void FormDestroy();
  // The close query: true lets the window close.
  bool FormCloseQuery(ExitPath path);
  void FormHide();
  void TrayIconClick();
  void N_ShowClick();
  void N_AboutClick();
  void N_ExitClick();
  void HotKeyToggle(std::uint32_t hot_key);
  void ClearBrowserCache();
  // A development run's files changed: every open page is loaded again, the single browser's
  // and each tab's, except those whose address opts out (ReloadsAutomatically).
  void ReloadPages();
  void SaveWindowPosition();
  void ShowSplashOnce();
  void ApplyWindowOptions();
  void SysCommandHandler(int command_id);

  // The page the window opened first; its origin may call the host object.
  const std::string& StartUrl() const { return start_url_; }

  BrowserControl& AddPageTab(const std::string& url);
  // A tab set up like AddPageTab's whose browser is not started.
  BrowserControl& NewPageTab(const std::string& url);
  BrowserControl* FindPageTab(const std::string& url);
  void PageControlMouseDown(int tab_index, bool double_click);
  void FCloseBtnClick();

  void WebViewActive(BrowserControl& sender);
  void WebViewAcceleratorKeyPressed(BrowserControl& sender, const KeyPress& key, bool& handled);
  std::vector<ContextMenuEntry> WebViewContextMenuRequested(
      BrowserControl& sender, const std::vector<std::string>& offered_items);
  void WebViewContextMenuCommand(BrowserControl& sender, ShellCommand command);
  void WebViewDocumentTitleChanged(BrowserControl& sender);
  void WebViewDomContentLoaded(BrowserControl& sender);
  void WebViewNewWindowRequested(BrowserControl& sender, NewWindowRequest& request);
  void WebViewEngineTrouble(BrowserControl& sender, EngineTrouble trouble);
  void ExposeHostObject(BrowserControl* view);

  BrowserControl* WebView() const { return WebView_.get(); }
  // True once the window has been destroyed (and FormDestroy has run with it).
  bool WindowDestroyed() const { return window_destroyed_; }
  bool Appended_Menu = false;
  bool Showed_Flash = false;

 private:
  MainWindowEvents WindowEvents();
  void Guarded(const std::function<void()>& handler);
  void Later(std::function<void()> action);
  BrowserEvents EventsFor(bool with_title);
  void CreateWindowBrowser(const std::string& start_url);
  void ActivatePage(BrowserControl& browser);
  void RemovePage(int tab_index);
  void UpdateCloseButton();
  void CloseMainWindow();
  void HideToTray();
  void ShowAgain();
  BrowserControl* ClearTargetBrowser();

  MainWindowView& view_;
  const OptionSet& options_;
  const StartupValues values_;
  ShellServices services_;
  std::string start_url_;
  std::unique_ptr<BrowserControl> WebView_;
  bool shown_once_ = false;
  bool first_landing_checked_ = false;  // the first page's origin, logged once if it differs
  bool window_destroyed_ = false;
  std::optional<WindowRect> hidden_bounds_;
  // False once the form is gone: an action still queued then does nothing.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace velumbra
