// One browser control as the window logic sees it. The toolkit layer implements it over its
// engine (WebKitGTK on Linux; WebView2 on Windows). Options are set while the control is
// inactive; activation starts the engine asynchronously and reports back on the UI thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "browser/accelerator_rules.h"
#include "browser/browser_settings.h"
#include "browser/clear_browsing_data_rules.h"
#include "browser/context_menu_rules.h"
#include "browser/host_object.h"

namespace velumbra {

class BrowserControl;

// A page's request for a new window (window.open, a link or a form with a target), valid during
// the handler only. The handler either lets a control of its own take the request over, or
// leaves it: then no window opens and the handler does what it likes with the address.
class NewWindowRequest {
 public:
  virtual ~NewWindowRequest() = default;
  // The requested address; "about:blank" (or empty) for a window the page fills itself.
  virtual const std::string& Uri() const = 0;
  // `control` becomes the page's new window: it must be inactive, made by the same toolkit as
  // the requesting one, with the same data folder and private mode. It starts here (OnActive
  // follows) and shows what the page asked for instead of its own address, so the page keeps
  // it as its opened window (window.opener) and a form's POST arrives as a POST.
  virtual void OpenIn(BrowserControl& control) = 0;
};

// Why a control cannot show its page.
enum class EngineTrouble {
  // The engine's processes kept failing; the control stopped restarting them.
  CrashedRepeatedly,
  // An engine of another runtime version or with other options holds the profile folder.
  FolderInUse,
};

// The events a control raises, all on the UI thread. Unset handlers are skipped.
struct BrowserEvents {
  // The engine is ready; the first address is loaded after this returns.
  std::function<void(BrowserControl&)> OnActive;
  // A key press before the engine handles it; set `handled` to keep it from the engine.
  std::function<void(BrowserControl&, const KeyPress&, bool& handled)> OnAcceleratorKeyPressed;
  // The engine's default items by name, top level only; the result is the menu shown.
  std::function<std::vector<ContextMenuEntry>(BrowserControl&, const std::vector<std::string>&)>
      OnContextMenuRequested;
  std::function<void(BrowserControl&, ShellCommand)> OnContextMenuCommand;
  std::function<void(BrowserControl&)> OnDocumentTitleChanged;
  std::function<void(BrowserControl&)> OnDomContentLoaded;
  // A page asks for a new window; the control never opens a window of its own.
  std::function<void(BrowserControl&, NewWindowRequest&)> OnNewWindowRequested;
  // The engine cannot show the page; the control stays without one.
  std::function<void(BrowserControl&, EngineTrouble)> OnEngineTrouble;
};

class BrowserControl {
 public:
  virtual ~BrowserControl() = default;

  // Profile folder, shared access to it, private mode: only while inactive.
  virtual void SetDataFolder(const std::string& folder) = 0;
  virtual void SetDataFolderExclusive(bool exclusive) = 0;
  virtual void SetPrivateMode(bool private_mode) = 0;

  // Before activation: the first address. While active: navigates at once.
  virtual void SetUri(const std::string& uri) = 0;
  // The engine's current address while active, otherwise the one last set.
  virtual std::string CurrentUri() const = 0;
  // Loads the page again, keeping its scroll position where the engine does. Only while active.
  virtual void Reload() = 0;

  // True starts the engine (asynchronous; OnActive follows), false closes it.
  virtual void SetActive(bool active) = 0;
  virtual bool IsActive() const = 0;
  // Says that the profile folder is deleted once the engine is closed, so closing must
  // leave nothing of the engine still writing there. Engines that let go of their folder
  // when they close need nothing more.
  virtual void SetProfileDeletedAfterClose(bool deleted) { (void)deleted; }
  // After closing: waits, the UI thread's events still handled, until the engine's processes
  // have let go of the profile folder, for at most `limit`. False when they still hold it.
  // Engines that let go of their folder when they close need nothing more.
  virtual bool WaitForProfileRelease(std::chrono::milliseconds limit) {
    (void)limit;
    return true;
  }
  virtual void SetVisible(bool visible) = 0;

  virtual void ApplySettings(const BrowserSettings& settings) = 0;
  // Makes the object callable from page scripts under `name`. Raises on failure.
  virtual void AddHostObject(const std::string& name, std::shared_ptr<TmyAutomation> object) = 0;

  // Asks the profile to clear these kinds of data; `on_success` runs on the UI thread once
  // the profile reports success (a failure is not reported). Only while active.
  virtual void ClearBrowsingData(BrowsingDataKinds kinds, std::function<void()> on_success) = 0;

  virtual std::string DocumentTitle() const = 0;
  virtual void SetEvents(BrowserEvents events) = 0;
};

}  // namespace velumbra
