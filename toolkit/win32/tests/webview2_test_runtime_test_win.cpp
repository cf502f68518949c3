// The Windows browser control over the test runtime: the loader written out of this program
// finds the runtime registered in the prefix, starts its engine, and the engine loads the
// start page from the shell's own server, raises its events through the message loop and
// records what it is asked. No window of the shell is needed, only a parent for the engine.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "browser/host_object.h"
#include "browser/webview2_callback_win.h"
#include "browser/webview2_environment_options_win.h"
#include "server/http_server.h"
#include "server/memory_reply_body.h"
#include "server/web_server_platform.h"
#include "tests/unit/http_test_client.h"
#include "tests/unit/scoped_environment.h"
#include "tests/unit/webview2_test_runtime_win.h"
#include "toolkit/win32/web_view_win32.h"

namespace velumbra {
namespace {

using testing::InstalledTestRuntime;
using testing::RealRuntimeRegistered;
using testing::ScopedEnvironmentVariable;
using testing::TestFolder;
using testing::WrittenLoader;

// Every page the server answers lives under this path: the handler matches the whole request path
// against it plus a file name, and `base_url_` and `start_url_` both end with it.
constexpr const char* kSegment = "/Velumbra/123456789012345678/";
// The title here is what the first test expects from both the title event and `DocumentTitle()`.
constexpr const char* kPage =
    "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Velumbra Test Page</title>"
    "</head><body>test</body></html>";
// A page whose scripts fail in every way a development run reports, and log one line it does
// not; the test engine raises them from the scripts' attributes.
constexpr const char* kThrowingScript =
    "<script data-test-engine-throws=\"ReferenceError: notDefinedAnywhere is not defined\">";
constexpr const char* kErrorsPage =
    "<!DOCTYPE html><title>Errors</title>\n"
    "<script data-test-engine-throws=\"ReferenceError: notDefinedAnywhere is not defined\">"
    "notDefinedAnywhere();</script>\n"
    "<script data-test-engine-rejects=\"TypeError: Failed to fetch\">fetch('/x');</script>\n"
    "<script data-test-engine-console-log=\"all well\">console.log('all well');</script>\n"
    "<script data-test-engine-console-error=\"no settings:&#10;using &quot;defaults&quot;\">"
    "console.error('no settings:\\nusing \"defaults\"');</script>\n";

// The loader of this program, written once: the process keeps the first loader it loads.
const std::string& LoaderPath() {
  // Held by a pointer that is never deleted, so the object is never destroyed. Every test, with or
  // without the fixture, gets the same path, and no destructor runs at exit.
  static WrittenLoader* loader = new WrittenLoader();
  return loader->path();
}

// Splits with `getline` on '\n', so a final newline adds no empty line and an empty text gives no
// lines; for example "a\nb\n" gives {"a", "b"}. A '\r' before a newline stays in its line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// Whole-line equality, not a substring search, so every journal expectation must match an entry
// exactly.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// `SetUp` installs the test runtime, starts the server and makes a parent and an inactive control.
// Each test then sets what it needs and activates through `ActivateOnStartPage`, reading only the
// journal written since `SetUp` ended.
class WebView2TestRuntimeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipped before any member is made, so `TearDown` must cope with a null `control_` and
    // `parent_`.
    if (RealRuntimeRegistered()) GTEST_SKIP() << "a WebView2 runtime is registered here";
    // This version lies above the minimum that the too-old tests' error message names, so
    // activation here is allowed.
    runtime_ = std::make_unique<InstalledTestRuntime>("120.0.2210.91");
    server_ = CreateHttpServer();
    host_ = SystemWebServerPlatform().served_host;
    const std::string port = std::to_string(testing::ServerTestPort());
    base_url_ = "http://" + host_ + ":" + port + kSegment;
    // Only the two pages are served; any other path, including the popup.html that later tests
    // open, gets a 404.
    server_->Start(base_url_, testing::ServerTestPort(), [](const HttpRequest& request) {
      if (request.path == std::string(kSegment) + "index.html") {
        return TextReply(200, "text/html; charset=utf-8", kPage);
      }
      if (request.path == std::string(kSegment) + "errors.html") {
        return TextReply(200, "text/html; charset=utf-8", kErrorsPage);
      }
      // Unknown paths get a 404 rather than an empty page.
      return PlainTextReply(404, "not found");
    });
    start_url_ = "http://localhost:" + port + kSegment + "index.html";
    // A message-only window is parent enough: the engine only needs a window, and the tests
    // run without a display.
    parent_ = ::CreateWindowExW(0, L"STATIC", L"parent", 0, 0, 0, 800, 600, HWND_MESSAGE, nullptr,
                                nullptr, nullptr);
    // A failed ASSERT in `SetUp` keeps the test body from running.
    ASSERT_NE(parent_, nullptr);
    // Not yet active, so a test can still set the data folder, private mode, events and URI before
    // the engine starts.
    control_ = CreateWin32BrowserControl(parent_, RECT{0, 0, 800, 600}, LoaderEngine(LoaderPath()));
    // `Journal()` starts at this offset, so lines the runtime wrote during `SetUp` or before are
    // left out.
    journal_start_ = runtime_->Journal().size();
  }

  // The control goes first, then queued callbacks are pumped while the parent still exists, and
  // only then is the parent destroyed.
  void TearDown() override {
    control_.reset();
    // Callbacks still queued for the engine run before it goes.
    Pump([] { return false; }, 50);
    // The parent is null when the test was skipped.
    if (parent_ != nullptr) ::DestroyWindow(parent_);
  }

  // Runs the thread's message loop until `done` holds or `limit_ms` have passed.
  static bool Pump(const std::function<bool()>& done, DWORD limit_ms = 30000) {
    // A 64-bit tick count cannot wrap within a test, so the deadline comparison stays valid.
    const ULONGLONG end = ::GetTickCount64() + limit_ms;
    // The predicate is checked before any waiting, so a condition that already holds returns at
    // once without pumping.
    while (!done()) {
      // Returning false on timeout leaves the caller to wrap this in ASSERT or EXPECT and report
      // it.
      if (::GetTickCount64() >= end) return false;
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      // Drains every queued message in each round, not just one, before the predicate is checked
      // again.
      for (MSG message; ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE);) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
      }
    }
    // True only when `done` held before the deadline.
    return true;
  }

  std::string ErrorsPageUrl() const {
    // Swaps the last path segment: ".../Velumbra/.../index.html" becomes
    // ".../Velumbra/.../errors.html". Because it keys on the last '/', it still gives errors.html
    // after a test has set `start_url_` to this result.
    return start_url_.substr(0, start_url_.rfind('/') + 1) + "errors.html";
  }

  // The engine's journal since this test began.
  std::vector<std::string> Journal() const {
    // Takes the runtime's whole journal and drops the first `journal_start_` characters; this
    // relies on the journal only growing.
    return Lines(runtime_->Journal().substr(journal_start_));
  }

  // Activates the control on the start page and waits for the page's DOM.
  void ActivateOnStartPage(BrowserEvents events) {
    // The counter is shared so the wrapper, which the control keeps after this method returns,
    // never points at a dead local. `loaded_` lets tests wait for later loads after a reload or
    // navigation.
    auto loaded = std::make_shared<int>(0);
    // The test's own handler, if any, still runs after the count is raised.
    auto outer = events.OnDomContentLoaded;
    events.OnDomContentLoaded = [loaded, outer](BrowserControl& sender) {
      ++*loaded;
      if (outer) outer(sender);
    };
    loaded_ = loaded;
    control_->SetEvents(events);
    // The URI is set before activation so that the first navigation goes to the start page.
    control_->SetUri(start_url_);
    control_->SetActive(true);
    // On timeout, the journal is printed to show how far the engine got.
    ASSERT_TRUE(Pump([&] { return *loaded > 0; })) << ::testing::PrintToString(Journal());
  }

  // Declared first, so it is destroyed after the server and the rest of the members.
  std::unique_ptr<InstalledTestRuntime> runtime_;
  std::unique_ptr<HttpServer> server_;
  std::string host_;
  std::string base_url_;
  std::string start_url_;
  HWND parent_ = nullptr;
  // Reset in `TearDown` before the parent window goes; some tests replace it with a new control
  // mid-test.
  std::unique_ptr<Win32BrowserControl> control_;
  std::size_t journal_start_ = 0;
  // Points at the counter of the latest `ActivateOnStartPage` call; it is null until then.
  std::shared_ptr<int> loaded_;
};

TEST_F(WebView2TestRuntimeTest, TheStartPageComesFromTheServerAndItsTitleAndSettingsFollow) {
  TestFolder profile;
  const std::string profile_folder = platform::PathToUtf8(profile.path());
  // The folder and private mode set before activation show up in the Environment and
  // CreateController journal lines.
  control_->SetDataFolder(profile_folder);
  control_->SetPrivateMode(true);
  BrowserSettings settings;
  settings.status_bar = true;
  settings.swipe_navigation_off = true;
  settings.pinch_zoom = false;
  settings.user_agent = "VelumbraTest/1.0";
  settings.autofill = false;
  settings.password_autosave = true;
  settings.zoom_control = false;
  int titles = 0;
  std::string title_seen;
  BrowserEvents events;
  // Settings are applied from the activation event, and the order check below shows they reach the
  // engine before the first navigation.
  events.OnActive = [&](BrowserControl& sender) { sender.ApplySettings(settings); };
  events.OnDocumentTitleChanged = [&](BrowserControl& sender) {
    ++titles;
    title_seen = sender.DocumentTitle();
  };
  ActivateOnStartPage(events);

  const auto journal = Journal();
  EXPECT_TRUE(Contains(journal, "Environment folder=" + profile_folder + " exclusive=0"));
  EXPECT_TRUE(Contains(journal, "CreateController private=1"));
  EXPECT_TRUE(Contains(journal, "Fetched=200 " + start_url_)) << ::testing::PrintToString(journal);
  // Exactly one title change is expected for the one page load.
  EXPECT_EQ(titles, 1);
  EXPECT_EQ(title_seen, "Velumbra Test Page");
  EXPECT_EQ(control_->DocumentTitle(), "Velumbra Test Page");
  EXPECT_EQ(control_->CurrentUri(), start_url_);

  // The settings reach the engine in the shell's order, before the first navigation.
  std::vector<std::string> written;
  // Keeps only settings writes, the download-dialog alignment and navigations, so their order can
  // be compared while other journal lines are ignored.
  for (const std::string& line : journal) {
    if (line.rfind("Settings.", 0) == 0 || line.rfind("DefaultDownload", 0) == 0 ||
        line.rfind("Navigate=", 0) == 0) {
      written.push_back(line);
    }
  }
  // The alignment line sits between pinch zoom and the user agent even though `settings` sets no
  // such field.
  EXPECT_EQ(written,
            (std::vector<std::string>{
                "Settings.IsStatusBarEnabled=1", "Settings.IsSwipeNavigationEnabled=0",
                "Settings.IsPinchZoomEnabled=0", "DefaultDownloadDialogCornerAlignment=3",
                "Settings.UserAgent=VelumbraTest/1.0", "Settings.IsGeneralAutofillEnabled=0",
                "Settings.IsPasswordAutosaveEnabled=1", "Settings.IsZoomControlEnabled=0",
                "Navigate=" + start_url_}));
}

TEST_F(WebView2TestRuntimeTest, NewWindowsMenusAndKeysGoToTheWindowLogic) {
  std::vector<std::string> new_windows;
  std::vector<std::string> offered;
  std::vector<ShellCommand> commands;
  std::vector<KeyPress> keys;
  BrowserEvents events;
  // This handler does not open the request, yet the journal below still expects it marked handled.
  events.OnNewWindowRequested = [&](BrowserControl&, NewWindowRequest& request) {
    new_windows.push_back(request.Uri());
  };
  events.OnContextMenuRequested = [&](BrowserControl&, const std::vector<std::string>& names) {
    offered = names;
    // The menu's third entry (index 2, after reload and the separator) is the About command, which
    // "select 2" picks below.
    return std::vector<ContextMenuEntry>{BuiltInEntry("reload", 2), SeparatorEntry(),
                                         CommandEntry(ShellCommand::About, "About", "")};
  };
  events.OnContextMenuCommand = [&](BrowserControl&, ShellCommand command) {
    commands.push_back(command);
  };
  events.OnAcceleratorKeyPressed = [&](BrowserControl&, const KeyPress& key, bool& handled) {
    keys.push_back(key);
    handled = key.virtual_key == VK_F4 || (key.virtual_key == 'I' && key.ctrl_held);
  };
  ActivateOnStartPage(events);

  const std::string popup = base_url_ + "popup.html";
  // The results are read right after `Command` with no pumping, so these events must be raised
  // inside the call.
  EXPECT_EQ(runtime_->Command("new-window " + popup), S_OK);
  EXPECT_EQ(new_windows, std::vector<std::string>{popup});

  EXPECT_EQ(runtime_->Command("context-menu"), S_OK);
  EXPECT_EQ(offered, (std::vector<std::string>{"back", "forward", "reload", "saveAs", "print",
                                               "inspectElement"}));
  EXPECT_EQ(runtime_->Command("select 2"), S_OK);
  EXPECT_EQ(commands, std::vector<ShellCommand>{ShellCommand::About});

  // Each entry pairs a command line with the key it must report: 115 is `VK_F4`'s value and 73 is
  // 'I'.
  struct Key {
    const char* command;
    std::uint32_t virtual_key;
    bool ctrl, shift;
  };
  for (const Key& key :
       {Key{"key 115", VK_F4, false, false}, Key{"key 73 ctrl shift", 'I', true, true},
        Key{"key 65", 'A', false, false}}) {
    EXPECT_EQ(runtime_->Command(key.command), S_OK);
    // ASSERT stops the loop so that `back()` is never called on an empty vector.
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.back().virtual_key, key.virtual_key) << key.command;
    EXPECT_EQ(keys.back().ctrl_held, key.ctrl) << key.command;
    EXPECT_EQ(keys.back().shift_held, key.shift) << key.command;
  }

  const auto journal = Journal();
  EXPECT_TRUE(Contains(journal, "NewWindowRequested=" + popup + " handled"));
  EXPECT_TRUE(Contains(journal, "ContextMenu=reload|-|custom:About"))
      << ::testing::PrintToString(journal);
  EXPECT_TRUE(Contains(journal, "ContextMenuSelected=custom:About"));
  EXPECT_TRUE(Contains(journal, "AcceleratorKeyPressed=115 handled"));
  EXPECT_TRUE(Contains(journal, "AcceleratorKeyPressed=73 ctrl shift handled"));
  EXPECT_TRUE(Contains(journal, "AcceleratorKeyPressed=65 to the page"));
}

TEST_F(WebView2TestRuntimeTest, TheHostObjectActsOnlyForTheOwnTopLevelDocument) {
  int terminations = 0;
  HostActions actions;
  actions.terminate_application = [&] { ++terminations; };
  BrowserEvents events;
  events.OnActive = [&](BrowserControl& sender) {
    // The trusted origin is the start page's, so calls from a frame or from another origin are not
    // acted on.
    sender.AddHostObject(kHostObjectName,
                         std::make_shared<TmyAutomation>(actions, TrustedHostOrigin(start_url_)));
  };
  ActivateOnStartPage(events);

  // The engine delivers each call later, from the message loop: run one and wait for its end.
  const auto call = [&](const std::string& command) {
    // Counts the finished host calls, meaning "HostCall " lines that name a caller, so each call
    // waits for exactly one new line.
    const auto finished = [&] {
      const auto lines = Journal();
      return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("HostCall ", 0) == 0 && line.find(" from ") != std::string::npos;
      });
    };
    // Recorded before the command so the wait ends only on this call's own line.
    const auto before = finished();
    EXPECT_EQ(runtime_->Command(command), S_OK);
    EXPECT_TRUE(Pump([&] { return finished() > before; })) << command;
  };
  // A frame's call finds no object at all, so nothing terminates.
  call("host-call frame Demo CloseProgram");
  EXPECT_EQ(terminations, 0);
  // This call must succeed, but no action is counted for it here.
  call("host-call top Demo ChangeSkin Carbon");
  call("host-call top Demo CloseProgram");
  EXPECT_EQ(terminations, 1);

  // The page moves to another origin (the same server under another name).
  const std::string elsewhere =
      "http://127.0.0.1:" + std::to_string(testing::ServerTestPort()) + kSegment + "index.html";
  // Snapshot of the load count, so the wait below ends on the new page's load.
  const int loads = *loaded_;
  // The engine navigates by itself, as a page would, without the control's `SetUri`.
  EXPECT_EQ(runtime_->Command("navigate " + elsewhere), S_OK);
  ASSERT_TRUE(Pump([&] { return *loaded_ > loads; }));
  call("host-call top Demo CloseProgram");
  // Still one: the top-level call from the other origin is refused.
  EXPECT_EQ(terminations, 1);

  const auto journal = Journal();
  EXPECT_TRUE(Contains(journal, "AddHostObjectToScript=Demo"));
  EXPECT_TRUE(Contains(journal, "HostCall Demo.CloseProgram from frame: no such object"));
  EXPECT_TRUE(
      Contains(journal, "HostCall Demo.ChangeSkin from top of " + start_url_ + "=0x00000000"));
  EXPECT_TRUE(
      Contains(journal, "HostCall Demo.CloseProgram from top of " + start_url_ + "=0x00000000"));
  EXPECT_TRUE(
      Contains(journal, "HostCall Demo.CloseProgram from top of " + elsewhere + "=0x80070005"))
      << ::testing::PrintToString(journal);
}

TEST_F(WebView2TestRuntimeTest, ClearingAsksTheProfileAndReportsItsSuccess) {
  // Activated with no events, because clearing only needs a running profile.
  ActivateOnStartPage({});
  int successes = 0;
  // The completion callback comes from the message loop, hence the pump; the count also proves it
  // runs once.
  control_->ClearBrowsingData(KindsToClear(2), [&] { ++successes; });
  ASSERT_TRUE(Pump([&] { return successes > 0; }));
  EXPECT_EQ(successes, 1);
  // Cache storage, disk cache, general autofill and saved passwords.
  EXPECT_TRUE(Contains(
      Journal(), "Profile.ClearBrowsingData=" + std::to_string(0x10 | 0x100 | 0x400 | 0x800)));
}

// A control that takes a new-window request over becomes the page's window: started on the
// opener's environment, given its settings first, and filled by the engine, never navigated
// by the shell. A control that is already running cannot take a request over.
TEST_F(WebView2TestRuntimeTest, ANewControlTakesTheRequestOverAsThePagesWindow) {
  // Declared outside the handler so the new control outlives it; it is reset at the end before
  // `TearDown` destroys the parent.
  std::unique_ptr<Win32BrowserControl> window;
  std::vector<std::string> order;
  BrowserEvents events;
  events.OnNewWindowRequested = [&](BrowserControl&, NewWindowRequest& request) {
    // The opener itself is running: refused, and the request stays open for another.
    EXPECT_THROW(request.OpenIn(*control_), std::logic_error);
    // Shares the opener's parent and loader.
    window = CreateWin32BrowserControl(parent_, RECT{0, 0, 800, 600}, LoaderEngine(LoaderPath()));
    // The URI is set before the takeover, yet the journal below must show no navigation to it: the
    // engine fills the new window.
    window->SetUri(request.Uri());
    BrowserEvents window_events;
    window_events.OnActive = [&](BrowserControl& sender) {
      order.push_back("active");
      sender.ApplySettings(BrowserSettings{});
    };
    window_events.OnDomContentLoaded = [&](BrowserControl& sender) {
      order.push_back("loaded " + sender.CurrentUri());
    };
    window->SetEvents(window_events);
    // The takeover activates the new window, which is why "active" comes first in `order`.
    request.OpenIn(*window);
    // A request already taken over cannot be opened a second time.
    EXPECT_THROW(request.OpenIn(*window), std::logic_error);
  };
  ActivateOnStartPage(events);

  const std::string popup = base_url_ + "popup.html";
  EXPECT_EQ(runtime_->Command("new-window " + popup), S_OK);
  // Waits for both the activation and the popup's load.
  ASSERT_TRUE(Pump([&] { return order.size() == 2; })) << ::testing::PrintToString(Journal());
  EXPECT_EQ(order, (std::vector<std::string>{"active", "loaded " + popup}));

  const auto journal = Journal();
  EXPECT_TRUE(Contains(journal, "NewWindowRequested=" + popup + " handled"));
  EXPECT_TRUE(Contains(journal, "NewWindow=" + popup + " method=GET opener=" + start_url_))
      << ::testing::PrintToString(journal);
  // No Navigate line means the shell never loaded the popup itself.
  EXPECT_FALSE(Contains(journal, "Navigate=" + popup));
  // One environment: the new window's controller came from the opener's.
  EXPECT_EQ(std::count_if(
                journal.begin(), journal.end(),
                [](const std::string& line) { return line.rfind("Environment folder=", 0) == 0; }),
            1);
  // Destroyed here, before `TearDown` removes the parent it lives in.
  window.reset();
}

// The single browser's environment starts before its control exists, while the content and
// the server are made ready. The control takes it over, made or still being made: one
// environment on the folder, with the control's options, asked for before any controller.
TEST_F(WebView2TestRuntimeTest, TheControlTakesOverTheEnvironmentStartedEarlyOnItsFolder) {
  struct Case {
    const char* what;
    bool made_before_activation;
  };
  // One pass takes over an environment still starting, the other one whose browser process has
  // already started.
  const Case cases[] = {{"still being made", false}, {"already made", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFolder profile;
    const std::string folder = platform::PathToUtf8(profile.path());
    // This offset is per pass, so each pass reads only its own lines.
    const std::size_t before = runtime_->Journal().size();
    auto since_start = [&] { return Lines(runtime_->Journal().substr(before)); };
    // The Environment line is checked right after this call, so the early start records it
    // synchronously.
    StartWebView2EnvironmentEarly(LoaderEngine(LoaderPath()), folder, false);
    const std::string environment = "Environment folder=" + folder + " exclusive=0";
    EXPECT_EQ(since_start(), std::vector<std::string>{environment});
    // For the "already made" pass, waits until the runtime records the browser process as started.
    if (c.made_before_activation) {
      ASSERT_TRUE(Pump([&] {
        const auto lines = since_start();
        return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
          return line.rfind("BrowserProcessStarted folder=", 0) == 0;
        });
      }));
    }

    // Replaces the current control; in the second pass this destroys the first pass's control,
    // which used another folder.
    control_ = CreateWin32BrowserControl(parent_, RECT{0, 0, 800, 600}, LoaderEngine(LoaderPath()));
    control_->SetDataFolder(folder);
    ActivateOnStartPage(BrowserEvents{});

    const auto journal = since_start();
    EXPECT_EQ(
        std::count_if(journal.begin(), journal.end(),
                      [](const std::string& line) { return line.rfind("Environment ", 0) == 0; }),
        1)
        << ::testing::PrintToString(journal);
    // private=0 because this control sets no private mode.
    const auto controller = std::find(journal.begin(), journal.end(), "CreateController private=0");
    EXPECT_NE(controller, journal.end()) << ::testing::PrintToString(journal);
    // Iterators compare by position: the environment line must come before the controller. A
    // missing line yields `end()`, which fails the check.
    EXPECT_LT(std::find(journal.begin(), journal.end(), environment), controller);
    EXPECT_TRUE(Contains(journal, "Fetched=200 " + start_url_));
  }
}

// A shell under test runs in a process of its own: its engine takes commands from a file the
// test appends to and writes its journal to a file the test reads.
TEST_F(WebView2TestRuntimeTest, CommandsComeFromAFileAndTheJournalGoesToOne) {
  TestFolder files;
  const std::string commands = files.File("commands.txt");
  const std::string journal = files.File("journal.txt");
  // Creates the command file empty before the engine starts, so it has a file to read from the
  // first activation on.
  std::ofstream(platform::PathFromUtf8(commands)).flush();
  // Both variables are set before activation and restored when the test ends.
  ScopedEnvironmentVariable command_file("VELUMBRA_TEST_ENGINE_COMMANDS", commands);
  ScopedEnvironmentVariable journal_file("VELUMBRA_TEST_ENGINE_JOURNAL", journal);
  std::vector<std::string> new_windows;
  BrowserEvents events;
  events.OnNewWindowRequested = [&](BrowserControl&, NewWindowRequest& request) {
    new_windows.push_back(request.Uri());
  };
  ActivateOnStartPage(events);

  const std::string popup = base_url_ + "popup.html";
  {
    // Mixes CRLF and LF endings with an unknown command. The stream closes at the end of the
    // block, so everything written is flushed before the wait.
    std::ofstream out(platform::PathFromUtf8(commands), std::ios::app | std::ios::binary);
    out << "new-window " << popup << "\r\nno-such-command\n";
    out << "key 115";  // not yet a whole line
  }
  const auto written = [&] {
    std::ifstream in(platform::PathFromUtf8(journal), std::ios::binary);
    return Lines(std::string(std::istreambuf_iterator<char>(in), {}));
  };
  // The unknown command's result line shows that the earlier new-window line was handled; "key
  // 115" waits until its newline arrives.
  ASSERT_TRUE(Pump([&] { return Contains(written(), "Command no-such-command=0x80070057"); }));
  EXPECT_EQ(new_windows, std::vector<std::string>{popup});
  // Completes the pending "key 115" line.
  std::ofstream(platform::PathFromUtf8(commands), std::ios::app | std::ios::binary) << "\n";
  ASSERT_TRUE(Pump([&] { return Contains(written(), "Command key 115=0x00000000"); }));

  const auto lines = written();
  EXPECT_TRUE(Contains(lines, "Fetched=200 " + start_url_));
  EXPECT_TRUE(Contains(lines, "Command new-window " + popup + "=0x00000000"));
  // Exactly once, so no line of the file is run twice.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "NewWindowRequested=" + popup + " handled"), 1);
}

// What the control writes to the standard error stream while it lives.
class CapturedErrorStream {
 public:
  // `captured_` is declared before `previous_`, so it is constructed first and its buffer exists
  // before it is installed into `std::cerr`.
  CapturedErrorStream() : previous_(std::cerr.rdbuf(captured_.rdbuf())) {}
  // Restores the earlier buffer, so output after the object's life goes back to the real stream.
  ~CapturedErrorStream() { std::cerr.rdbuf(previous_); }
  // Not copyable: two copies would each restore the buffer on destruction.
  CapturedErrorStream(const CapturedErrorStream&) = delete;
  CapturedErrorStream& operator=(const CapturedErrorStream&) = delete;
  std::vector<std::string> Written() const { return Lines(captured_.str()); }

 private:
  std::ostringstream captured_;
  std::streambuf* previous_;
};

// Exact-line count, used where a line must appear a set number of times.
std::size_t CountOf(const std::vector<std::string>& lines, const std::string& line) {
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

// In a development run the page's uncaught errors, unhandled rejections and console.error calls
// reach the terminal, one line each, through the engine's DevTools protocol: enabled and
// listened to once per web view, so a reload prints them once again, not twice. Other runs ask
// the protocol nothing.
TEST_F(WebView2TestRuntimeTest,
       DevelopmentRunsPrintThePagesScriptErrorsOnceEachThroughTheProtocol) {
  // Captures for the whole test, so the packaged run's silence is checked as well.
  const CapturedErrorStream terminal;
  // Set before activation so that `ActivateOnStartPage` loads the errors page.
  start_url_ = ErrorsPageUrl();
  {
    SCOPED_TRACE("a packaged run");
    // Default settings leave page error reports off: neither the first load nor a reload may print
    // or touch the protocol.
    ActivateOnStartPage({});
    const int loads = *loaded_;
    control_->Reload();
    ASSERT_TRUE(Pump([&] { return *loaded_ > loads; }));
    EXPECT_EQ(terminal.Written(), std::vector<std::string>{});
    for (const std::string& line : Journal())
      EXPECT_EQ(line.find("DevToolsProtocol"), std::string::npos);
  }

  // A fresh control, with the journal offset moved so counts cover only its lines.
  control_ = CreateWin32BrowserControl(parent_, RECT{0, 0, 800, 600}, LoaderEngine(LoaderPath()));
  journal_start_ = runtime_->Journal().size();
  BrowserSettings settings;
  settings.report_page_errors = true;
  BrowserEvents events;
  events.OnActive = [&](BrowserControl& sender) {
    sender.ApplySettings(settings);
    sender.ApplySettings(settings);  // settings written again add no second receiver
  };
  ActivateOnStartPage(events);
  const std::string page = start_url_;
  const std::vector<std::string> reported = {
      "velumbra: script error in " + page +
          ": ReferenceError: notDefinedAnywhere is not defined (" + page +
          ":2:" + std::to_string(std::string(kThrowingScript).size() + 1) + ")",
      "velumbra: unhandled rejection in " + page + ": TypeError: Failed to fetch",
      "velumbra: console.error in " + page + ": no settings: using \"defaults\""};
  EXPECT_EQ(terminal.Written(), reported);

  const int loads = *loaded_;
  control_->Reload();
  ASSERT_TRUE(Pump([&] { return *loaded_ > loads; }));
  // A reload prints the same three lines once more, giving six in all rather than nine.
  std::vector<std::string> twice = reported;
  twice.insert(twice.end(), reported.begin(), reported.end());
  EXPECT_EQ(terminal.Written(), twice);

  auto journal = Journal();
  EXPECT_EQ(CountOf(journal, "CallDevToolsProtocolMethod=Runtime.enable"), 1u)
      << ::testing::PrintToString(journal);
  EXPECT_EQ(CountOf(journal, "DevToolsProtocolEventReceived+=Runtime.exceptionThrown"), 1u);
  EXPECT_EQ(CountOf(journal, "DevToolsProtocolEventReceived+=Runtime.consoleAPICalled"), 1u);
  // Four consoleAPICalled events, each to a single handler: the page calls `console.log` and
  // `console.error` once per load, over two loads, and only the error is printed.
  EXPECT_EQ(CountOf(journal, "DevToolsProtocolEvent=Runtime.consoleAPICalled handlers=1"), 4u);
  // Enabled before the first navigation, so nothing the page raised went unheard.
  EXPECT_LT(std::find(journal.begin(), journal.end(), "CallDevToolsProtocolMethod=Runtime.enable"),
            std::find(journal.begin(), journal.end(), "Navigate=" + page));

  // A closed control takes its handlers down while its controller is still open.
  control_->SetActive(false);
  // Read after the control was made inactive.
  journal = Journal();
  const auto removed = std::find(journal.begin(), journal.end(),
                                 "DevToolsProtocolEventReceived-=Runtime.exceptionThrown");
  EXPECT_NE(removed, journal.end()) << ::testing::PrintToString(journal);
  // The handler must be removed before the controller closes.
  EXPECT_LT(removed, std::find(journal.begin(), journal.end(), "Controller.Close"));
  // No further output after deactivation.
  EXPECT_EQ(terminal.Written(), twice);
}

// The runtime's own rules for the DevTools protocol, met without the shell's control: the
// Runtime domain's events come only once it is enabled, a method's answer comes later from the
// message loop and never inside the call, and only the engine's thread is answered, and only
// until the controller closes.
TEST_F(WebView2TestRuntimeTest, TheProtocolAnswersLaterOnItsOwnThreadWhileTheControllerIsOpen) {
  namespace wv = webview2;
  using wv::ComPtr;
  using wv::MakeCallback;
  // Drives the engine through its COM interfaces directly, with no browser control.
  TestFolder profile;
  const auto options =
      ComPtr<wv::ICoreWebView2EnvironmentOptions>::Adopt(wv::EnvironmentOptions::Create());
  ComPtr<wv::ICoreWebView2Environment> environment;
  const auto environment_made =
      MakeCallback<wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, HRESULT,
                   wv::ICoreWebView2Environment*>([&](HRESULT, wv::ICoreWebView2Environment* made) {
        environment = ComPtr<wv::ICoreWebView2Environment>::Share(made);
        return S_OK;
      });
  // The environment arrives through the callback from the message loop, hence the pump.
  ASSERT_EQ(LoaderEngine(LoaderPath())
                .create_environment(platform::PathToUtf8(profile.path()), options.get(),
                                    environment_made.get()),
            S_OK);
  ASSERT_TRUE(Pump([&] { return static_cast<bool>(environment); }));
  ComPtr<wv::ICoreWebView2Controller> controller;
  const auto controller_made =
      MakeCallback<wv::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, HRESULT,
                   wv::ICoreWebView2Controller*>([&](HRESULT, wv::ICoreWebView2Controller* made) {
        controller = ComPtr<wv::ICoreWebView2Controller>::Share(made);
        return S_OK;
      });
  // The controller also arrives later and reaches this test only through pumping.
  ASSERT_EQ(environment->CreateCoreWebView2Controller(parent_, controller_made.get()), S_OK);
  ASSERT_TRUE(Pump([&] { return static_cast<bool>(controller); }));
  ComPtr<wv::ICoreWebView2> web_view;
  ASSERT_EQ(controller->get_CoreWebView2(web_view.Receive()), S_OK);

  ComPtr<wv::ICoreWebView2DevToolsProtocolEventReceiver> receiver;
  ASSERT_EQ(
      web_view->GetDevToolsProtocolEventReceiver(L"Runtime.exceptionThrown", receiver.Receive()),
      S_OK);
  std::vector<std::string> thrown;
  // Filled by the add call below and reused for the call made after closing.
  EventRegistrationToken token{};
  ASSERT_EQ(receiver->add_DevToolsProtocolEventReceived(
                MakeCallback<wv::ICoreWebView2DevToolsProtocolEventReceivedEventHandler,
                             wv::ICoreWebView2*,
                             wv::ICoreWebView2DevToolsProtocolEventReceivedEventArgs*>(
                    [&](wv::ICoreWebView2*,
                        wv::ICoreWebView2DevToolsProtocolEventReceivedEventArgs* args) {
                      LPWSTR parameters = nullptr;
                      args->get_ParameterObjectAsJson(&parameters);
                      thrown.push_back(platform::WideToUtf8(parameters));
                      ::CoTaskMemFree(parameters);
                      return S_OK;
                    })
                    .get(),
                &token),
            S_OK);
  const std::string page = ErrorsPageUrl();
  // Counts this page's DOMContentLoaded lines in the fixture's journal, so the waits can tell the
  // first load from the reload.
  const auto loads_of_page = [&] {
    const auto lines = Journal();
    return std::count(lines.begin(), lines.end(), "DOMContentLoaded=" + page);
  };
  ASSERT_EQ(web_view->Navigate(platform::Utf8ToWide(page).c_str()), S_OK);
  ASSERT_TRUE(Pump([&] { return loads_of_page() == 1; }));
  // The page threw while loading, but the domain was not yet enabled, so nothing was received.
  EXPECT_EQ(thrown, std::vector<std::string>{}) << "before Runtime.enable";

  std::vector<HRESULT> answers;
  const auto answered =
      MakeCallback<wv::ICoreWebView2CallDevToolsProtocolMethodCompletedHandler, HRESULT, LPCWSTR>(
          [&](HRESULT result, LPCWSTR) {
            answers.push_back(result);
            return S_OK;
          });
  // The first two calls are accepted and answered later. The third, with malformed JSON, is
  // refused at once with `E_INVALIDARG` and never answered, so two answers are expected: `S_OK`,
  // then `E_FAIL` for the unknown method.
  EXPECT_EQ(web_view->CallDevToolsProtocolMethod(L"Runtime.enable", L"{}", answered.get()), S_OK);
  EXPECT_EQ(web_view->CallDevToolsProtocolMethod(L"Page.noSuchMethod", L"{}", answered.get()),
            S_OK);
  EXPECT_EQ(web_view->CallDevToolsProtocolMethod(L"Runtime.enable", L"{", answered.get()),
            E_INVALIDARG);
  EXPECT_EQ(answers, std::vector<HRESULT>{}) << "answered inside the call";
  ASSERT_TRUE(Pump([&] { return answers.size() == 2; }));
  EXPECT_EQ(answers, (std::vector<HRESULT>{S_OK, E_FAIL}));
  // A reload makes the page raise its errors again, now with the domain enabled.
  ASSERT_EQ(web_view->Reload(), S_OK);
  ASSERT_TRUE(Pump([&] { return loads_of_page() == 2; }));
  // The page's error, then its rejection, each with the page's address.
  ASSERT_EQ(thrown.size(), 2u);
  EXPECT_NE(thrown[0].find("\"text\":\"Uncaught\""), std::string::npos) << thrown[0];
  EXPECT_NE(thrown[1].find("\"text\":\"Uncaught (in promise)\""), std::string::npos) << thrown[1];
  for (const std::string& parameters : thrown) {
    EXPECT_NE(parameters.find("\"url\":\"" + page + "\""), std::string::npos) << parameters;
  }

  HRESULT call_from_elsewhere = S_OK;
  HRESULT receiver_from_elsewhere = S_OK;
  // The thread joins its own single-threaded apartment; both of its calls are refused as coming
  // from the wrong thread.
  std::thread([&] {
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    call_from_elsewhere =
        web_view->CallDevToolsProtocolMethod(L"Runtime.enable", L"{}", answered.get());
    ComPtr<wv::ICoreWebView2DevToolsProtocolEventReceiver> other;
    receiver_from_elsewhere =
        web_view->GetDevToolsProtocolEventReceiver(L"Runtime.consoleAPICalled", other.Receive());
    ::CoUninitialize();
  }).join();
  EXPECT_EQ(call_from_elsewhere, RPC_E_WRONG_THREAD);
  EXPECT_EQ(receiver_from_elsewhere, RPC_E_WRONG_THREAD);

  // After closing, every call returns `ERROR_INVALID_STATE` wrapped as an `HRESULT`.
  ASSERT_EQ(controller->Close(), S_OK);
  const HRESULT closed = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  EXPECT_EQ(web_view->CallDevToolsProtocolMethod(L"Runtime.enable", L"{}", answered.get()), closed);
  ComPtr<wv::ICoreWebView2DevToolsProtocolEventReceiver> late;
  EXPECT_EQ(web_view->GetDevToolsProtocolEventReceiver(L"Runtime.exceptionThrown", late.Receive()),
            closed);
  EXPECT_EQ(receiver->add_DevToolsProtocolEventReceived(nullptr, &token), closed);
  // Pumps 100 ms to show that no answer arrives late for the refused calls.
  Pump([] { return false; }, 100);
  EXPECT_EQ(answers.size(), 2u);
}

// No fixture here: the test makes its own runtime, parent and control.
TEST(WebView2TestRuntimeTooOldTest, AnOlderRuntimeIsNotStarted) {
  if (RealRuntimeRegistered()) GTEST_SKIP() << "a WebView2 runtime is registered here";
  // One patch below the version the error message requires.
  InstalledTestRuntime runtime("111.0.1661.43");
  HWND parent = ::CreateWindowExW(0, L"STATIC", L"parent", 0, 0, 0, 100, 100, HWND_MESSAGE, nullptr,
                                  nullptr, nullptr);
  auto control =
      CreateWin32BrowserControl(parent, RECT{0, 0, 100, 100}, LoaderEngine(LoaderPath()));
  const std::size_t before = runtime.Journal().size();
  try {
    // Activation must throw, and the runtime's journal must stay unchanged, so nothing was
    // started.
    control->SetActive(true);
    ADD_FAILURE() << "an older runtime was started";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "WebView2 Runtime 111.0.1661.44 or higher is required");
  }
  // A refused activation leaves the control inactive.
  EXPECT_FALSE(control->IsActive());
  EXPECT_EQ(runtime.Journal().size(), before);
  control.reset();
  ::DestroyWindow(parent);
}

// An early start on a runtime the shell refuses starts nothing and raises nothing: the
// control's activation says what is missing, as it does without one.
TEST(WebView2TestRuntimeTooOldTest, AnEarlyStartLeavesAnOlderRuntimeToTheActivation) {
  if (RealRuntimeRegistered()) GTEST_SKIP() << "a WebView2 runtime is registered here";
  InstalledTestRuntime runtime("111.0.1661.43");
  TestFolder profile;
  const std::string folder = platform::PathToUtf8(profile.path());
  HWND parent = ::CreateWindowExW(0, L"STATIC", L"parent", 0, 0, 0, 100, 100, HWND_MESSAGE, nullptr,
                                  nullptr, nullptr);
  const std::size_t before = runtime.Journal().size();
  // On a refused runtime, the early start neither throws nor records anything.
  EXPECT_NO_THROW(StartWebView2EnvironmentEarly(LoaderEngine(LoaderPath()), folder, false));
  EXPECT_EQ(runtime.Journal().size(), before);
  auto control =
      CreateWin32BrowserControl(parent, RECT{0, 0, 100, 100}, LoaderEngine(LoaderPath()));
  control->SetDataFolder(folder);
  try {
    // The same message as without an early start, so the early start hides nothing.
    control->SetActive(true);
    ADD_FAILURE() << "an older runtime was started";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "WebView2 Runtime 111.0.1661.44 or higher is required");
  }
  EXPECT_EQ(runtime.Journal().size(), before);
  control.reset();
  ::DestroyWindow(parent);
}

}  // namespace
}  // namespace velumbra
