// A main window and browsers that record what the window logic does to them. Given a
// journal, they also note the steps whose order matters in it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/main_window_view.h"

namespace velumbra::testing {

using JournalNote = std::function<void(const std::string& event)>;

// Stores each setting it is given in a public field and does nothing else, except that SetActive,
// WaitForProfileRelease and AddHostObject also act on fields the test sets beforehand.
class FakeBrowser final : public BrowserControl {
 public:
  void SetDataFolder(const std::string& folder) override { data_folder = folder; }
  void SetDataFolderExclusive(bool value) override { exclusive = value; }
  void SetPrivateMode(bool value) override { private_mode = value; }
  // Keeps the latest address for CurrentUri and adds every address to loads in order, so two
  // SetUri calls leave two loads.
  void SetUri(const std::string& value) override {
    uri = value;
    loads.push_back(value);
  }
  std::string CurrentUri() const override { return uri; }
  void Reload() override { ++reloads; }
  // When activation_error is set, activating throws before anything is noted or changed, so active
  // and activations stay as they were; deactivating can still succeed. On deactivation it copies
  // the current profile_deleted_after_close into closed_knowing_profile_deleted, so a test can
  // tell whether SetProfileDeletedAfterClose came before the close or after it.
  void SetActive(bool value) override {
    if (value && !activation_error.empty()) throw std::runtime_error(activation_error);
    if (journal) journal(value ? "browser active" : "browser inactive");
    active = value;
    ++activations;
    if (!value) closed_knowing_profile_deleted = profile_deleted_after_close;
  }
  void SetProfileDeletedAfterClose(bool value) override { profile_deleted_after_close = value; }
  // Always reports the profile as released. The journal entry says whether the browser was still
  // active, which shows a wait issued before the close. The limit is recorded before
  // on_release_wait runs.
  bool WaitForProfileRelease(std::chrono::milliseconds limit) override {
    if (journal) journal(active ? "profile wait while active" : "profile wait");
    release_waits.push_back(limit);
    if (on_release_wait) on_release_wait();
    return true;
  }
  bool IsActive() const override { return active; }
  void SetVisible(bool value) override { visible = value; }
  void ApplySettings(const BrowserSettings& value) override { settings = value; }
  // A non-empty host_object_error makes this throw before the name or object is kept.
  void AddHostObject(const std::string& name, std::shared_ptr<TmyAutomation> object) override {
    if (!host_object_error.empty()) throw std::runtime_error(host_object_error);
    host_object_name = name;
    host_object = std::move(object);
  }
  // Calls on_success inside this call, so the caller's success handling runs before
  // ClearBrowsingData returns.
  void ClearBrowsingData(BrowsingDataKinds kinds, std::function<void()> on_success) override {
    cleared.push_back(kinds);
    if (on_success) on_success();
  }
  std::string DocumentTitle() const override { return title; }
  void SetEvents(BrowserEvents value) override { events = std::move(value); }

  // Raises OnActive as the engine would once ready.
  void BecomeReady() {
    // Does nothing until an OnActive handler has been set through SetEvents.
    if (events.OnActive) events.OnActive(*this);
  }

  std::string data_folder;
  // Starts true, so a test can see whether exclusive access was turned off.
  bool exclusive = true;
  bool private_mode = false;
  std::string uri;
  std::vector<std::string> loads;
  int reloads = 0;
  bool active = false;
  int activations = 0;
  bool profile_deleted_after_close = false;
  // What the browser had been told about its profile when it was closed.
  std::optional<bool> closed_knowing_profile_deleted;
  std::vector<std::chrono::milliseconds> release_waits;
  std::function<void()> on_release_wait;
  // Starts visible, unlike the main window, which starts hidden.
  bool visible = true;
  BrowserSettings settings;
  std::string host_object_name;
  std::shared_ptr<TmyAutomation> host_object;
  std::string title;
  std::vector<BrowsingDataKinds> cleared;
  BrowserEvents events;
  std::string activation_error;
  std::string host_object_error;
  JournalNote journal;
};

// A page's new-window request as a toolkit raises it; a control it opens in starts at once.
class FakeNewWindowRequest final : public NewWindowRequest {
 public:
  explicit FakeNewWindowRequest(std::string uri) : uri_(std::move(uri)) {}
  const std::string& Uri() const override { return uri_; }
  // Accepts only one control, and only one that is not yet active; otherwise it throws
  // logic_error. opened_in is set before SetActive, so a FakeBrowser with an activation_error
  // throws while still recorded as the target.
  void OpenIn(BrowserControl& control) override {
    if (opened_in != nullptr) throw std::logic_error("A request opens one window");
    if (control.IsActive()) throw std::logic_error("The new window's browser is already running");
    opened_in = &control;
    control.SetActive(true);
  }

  BrowserControl* opened_in = nullptr;

 private:
  std::string uri_;
};

// Raises the browser's new-window event for `uri`; the request tells what became of it.
inline FakeNewWindowRequest RequestNewWindow(FakeBrowser& sender, const std::string& uri) {
  FakeNewWindowRequest request(uri);
  // Calls the handler directly, so the sender must already have OnNewWindowRequested set; an empty
  // std::function throws std::bad_function_call. opened_in in the returned request stays null when
  // the handler did not open the window.
  sender.events.OnNewWindowRequested(sender, request);
  return request;
}

// Acts as its own tab strip, since TabStrip returns itself. It owns the tab browsers, while the
// window browser belongs to whoever called CreateWindowBrowser.
class FakeMainWindow final : public MainWindowView, public TabStripView {
 public:
  FakeMainWindow() = default;
  // The journal entry marks the point where the session let go of the window.
  ~FakeMainWindow() override { Note("main window destroyed"); }
  FakeMainWindow(const FakeMainWindow&) = delete;
  FakeMainWindow& operator=(const FakeMainWindow&) = delete;

  void SetEvents(MainWindowEvents value) override { events = std::move(value); }
  void SetSize(int width, int height) override {
    bounds.width = width;
    bounds.height = height;
  }
  // Only SetBounds counts as a placement; SetSize changes the width and height without counting.
  void SetBounds(const WindowRect& value) override {
    bounds = value;
    ++placements;
  }
  WindowRect ScreenBounds() const override { return screen; }
  WindowRect Bounds() const override { return bounds; }
  void SetResizable(bool value) override { resizable = value; }
  void SetKeepOnTop(bool value) override { on_top = value; }
  void SetMaximized(bool value) override { maximized = value; }
  void SetFullscreen(bool value) override { fullscreen = value; }
  void SetCaption(const std::string& value) override {
    caption = value;
    Note("caption " + value);
  }
  void SetTitleButtons(bool minimize, bool maximize) override {
    minimize_button = minimize;
    maximize_button = maximize;
  }
  void SetTheme(const std::string& value) override { theme = value; }
  // Records the request but always reports failure, so callers take their path for when exclusion
  // is not possible.
  bool SetExcludedFromCapture(bool value) override {
    excluded_from_capture = value;
    Note("excluded from capture");
    return false;
  }
  void AppendSystemMenuSeparator() override { system_menu.push_back("-"); }
  // Entries read "id:text", and a separator reads "-"; for example, id 5 with "About" is stored as
  // "5:About".
  void AppendSystemMenuItem(int id, const std::string& text) override {
    system_menu.push_back(std::to_string(id) + ":" + text);
  }
  int CurrentScalePercent() const override { return scale; }
  // The browser gets the journal held at this moment, and one set later does not reach it.
  // window_browser points into the caller's browser and is valid only while the caller keeps it.
  std::unique_ptr<BrowserControl> CreateWindowBrowser() override {
    auto browser = std::make_unique<FakeBrowser>();
    browser->journal = journal;
    window_browser = browser.get();
    Note("window browser");
    return browser;
  }
  TabStripView& TabStrip() override { return *this; }
  void ShowTabs() override { tabs_shown = true; }
  // Each new tab gets an empty caption, which keeps captions the same length as tabs, and becomes
  // the active tab; the third tab added makes active_tab 2.
  BrowserControl& AddTabPage() override {
    tabs.push_back(std::make_unique<FakeBrowser>());
    tabs.back()->journal = journal;
    Note("tab page");
    captions.emplace_back();
    active_tab = static_cast<int>(tabs.size()) - 1;
    return *tabs.back();
  }
  int TabCount() const override { return static_cast<int>(tabs.size()); }
  BrowserControl& TabBrowser(int index) override { return *tabs.at(index); }
  // Gives -1 for a browser not in the strip, such as the window browser.
  int TabIndexOf(const BrowserControl& browser) const override {
    for (std::size_t index = 0; index < tabs.size(); ++index) {
      if (tabs[index].get() == &browser) return static_cast<int>(index);
    }
    return -1;
  }
  int ActiveTabIndex() const override { return active_tab; }
  void SelectTab(int index) override { active_tab = index; }
  // Moves the active index only when it would point past the end. With three tabs and the third
  // active, removing index 2 makes tab 1 active, and removing the last tab leaves -1. Removing a
  // tab before the active one leaves the number unchanged, so it then names the tab that followed.
  void RemoveTab(int index) override {
    tabs.erase(tabs.begin() + index);
    captions.erase(captions.begin() + index);
    if (active_tab >= TabCount()) active_tab = TabCount() - 1;
  }
  void SetTabCaption(int index, const std::string& value) override { captions.at(index) = value; }
  void SetCloseButton(bool visible, int size, int image_size, const std::string& hint) override {
    close_button_visible = visible;
    close_button_size = size;
    close_button_image_size = image_size;
    close_button_hint = hint;
  }
  // The visible flag is already updated when OnShow runs, so the handler sees the window as shown;
  // Hide works the same way.
  void Show() override {
    Note("main window shown");
    visible = true;
    if (events.OnShow) events.OnShow();
  }
  void Hide() override {
    Note("main window hidden");
    visible = false;
    if (events.OnHide) events.OnHide();
  }
  bool IsVisible() const override { return visible; }
  void SetTaskbarButton(bool present) override { taskbar_button = present; }
  void BringToFront() override {
    Note("main window brought to front");
    ++brought_to_front;
  }
  // Only counts the request: the window stays visible and no event fires.
  void Close() override { ++close_requests; }
  void MarkPageLoaded() override { ++page_marks; }

  // Gives the test the FakeBrowser type for a tab; at throws std::out_of_range for an index that
  // does not exist.
  FakeBrowser& Tab(int index) { return *tabs.at(index); }

  MainWindowEvents events;
  bool visible = false;
  bool taskbar_button = true;
  int brought_to_front = 0;
  WindowRect bounds;
  int placements = 0;
  WindowRect screen{0, 0, 1920, 1080};
  bool resizable = false;
  bool on_top = false;
  bool maximized = false;
  bool fullscreen = false;
  std::string caption;
  bool minimize_button = true;
  bool maximize_button = true;
  std::string theme;
  bool excluded_from_capture = false;
  std::vector<std::string> system_menu;
  int scale = 100;
  FakeBrowser* window_browser = nullptr;
  bool tabs_shown = false;
  std::vector<std::unique_ptr<FakeBrowser>> tabs;
  std::vector<std::string> captions;
  // Stays -1 while there are no tabs.
  int active_tab = -1;
  bool close_button_visible = false;
  int close_button_size = 0;
  int close_button_image_size = 0;
  std::string close_button_hint;
  int close_requests = 0;
  int page_marks = 0;
  JournalNote journal;  // also handed to the browsers made later

 private:
  // Does nothing when the test gave no journal.
  void Note(const std::string& event) const {
    if (journal) journal(event);
  }
};

}  // namespace velumbra::testing
