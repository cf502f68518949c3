#include "app/shell_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>
#include <optional>
#include <set>

#include "app/page_loaded_flag.h"
#include "app/startup_values.h"
#include "payload/payload_footer.h"
#include "platform/utf8_path.h"
#include "server/run_segment.h"
#include "tests/unit/fake_desktop_toolkit.h"
#include "tests/unit/fake_shell_platform.h"
#include "tests/unit/test_files.h"
#include "tests/unit/test_folder.h"

namespace velumbra {
namespace {

using testing::FakeDesktop;
using testing::FakeDesktopToolkit;
using testing::FakeMainWindow;
using testing::FakeShellPlatform;
using testing::Journal;

constexpr std::uint32_t kCtrlH = 0x4000 | 0x48;

// The session over a fake toolkit and a fake platform. The executable is a package whose
// payload start-up copies out; every step whose order matters is noted in one journal.
class ShellSessionTest : public ::testing::Test {
 protected:
  ShellSessionTest() {
    std::filesystem::create_directories(folder_.path() / "bin");
    platform_.executable_path = folder_.File("bin/Viewer.exe");
    WritePackagedExecutable(platform_.executable_path);
    platform_.appdata_root = folder_.File("appdata");
    OptionSet& options = platform_.options;
    options.EX_Title_String = "Report Viewer";
    options.EX_Init_Width = 1024;
    options.EX_init_Height = 700;
    options.EX_Language_ID = 2;
    options.EX_SoftName = "Viewer";

    const auto note = [this](const std::string& event) { journal_.push_back(event); };
    platform_.journal = note;
    platform_.autostart.journal = note;
    // What start-up has left on disk by the time the server starts.
    platform_.server.journal = [this](const std::string& event) {
      journal_.push_back(event == "server started" ? event + DiskState() : event);
    };
    SetPageLoadedFlag(false);
  }

  static void WritePackagedExecutable(const std::string& path) {
    const Bytes image(64, 0x4D);
    const Bytes payload{'P', 'K', 5, 6, 0, 0};
    Bytes file = image;
    file.insert(file.end(), payload.begin(), payload.end());
    const FooterBytes footer = EncodePayloadFooter(MakePayloadFooter(
        static_cast<std::int64_t>(image.size()), static_cast<std::int64_t>(payload.size())));
    file.insert(file.end(), footer.begin(), footer.end());
    testing::WriteFile(path, file);
  }

  StartupValues Values() const {
    return StartupValuesFor(platform_.appdata_root, platform_.executable_path, platform_.port);
  }

  std::string DiskState() const {
    const StartupValues values = Values();
    std::string state;
    if (std::filesystem::exists(platform::PathFromUtf8(values.archive_path))) {
      state += ", content copied";
    }
    if (std::filesystem::is_directory(platform::PathFromUtf8(values.engine_folder))) {
      state += ", engine folder ready";
    }
    return state;
  }

  int Run(FakeDesktopToolkit& toolkit) {
    ShellSession session(toolkit, platform_);
    return session.Run();
  }

  // The journal's events from the first `from` on, up to the first `to` after it.
  Journal Between(const std::string& from, const std::string& to) const {
    const auto first = std::find(journal_.begin(), journal_.end(), from);
    return Journal(first, std::find(first, journal_.end(), to));
  }

  // The journal with only the given events, in their order.
  Journal Only(const std::set<std::string>& events) const {
    Journal kept;
    std::copy_if(journal_.begin(), journal_.end(), std::back_inserter(kept),
                 [&](const std::string& event) { return events.count(event) > 0; });
    return kept;
  }

  FakeMainWindow& MainWindow() { return *toolkit_.main_window; }

  testing::TestFolder folder_;
  Journal journal_;
  FakeDesktop desktop_;
  FakeShellPlatform platform_;
  FakeDesktopToolkit toolkit_{desktop_, journal_};
};

TEST_F(ShellSessionTest, StartUpRunsItsStepsInOrder) {
  OptionSet& options = platform_.options;
  options.EX_Prevent_Screen_Capture = true;
  options.EX_Hotkey = kCtrlH;
  options.EX_Autostartonboot = true;
  toolkit_.while_running = [this] {
    // The start page of the server this run started.
    EXPECT_EQ(MainWindow().window_browser->uri, StartPageUrl(platform_.port, RunSegment()));
    toolkit_.QuitSoon();
  };

  EXPECT_EQ(Run(toolkit_), 0);

  EXPECT_EQ(
      Between("instance slot opened", "message loop"),
      (Journal{"instance slot opened", "options loaded", "application window",
               "main window created", "tray icon shown", "caption Base_APP",
               "server started, content copied, engine folder ready", "caption Report Viewer",
               "window browser", "excluded from capture", "hotkey registered", "autostart written",
               "main window shown", "browser active", "tray icon hidden"}));
  EXPECT_EQ(toolkit_.main_window_style, "Sky");
  EXPECT_EQ(toolkit_.main_window_engine_loader, Values().engine_loader_path);
  EXPECT_EQ(platform_.server.started_urls.size(), 1u);
}

TEST_F(ShellSessionTest, TheSingleBrowsersEngineStartsBeforeTheContentAndTheServer) {
  struct Case {
    const char* what;
    bool tabs, url_mode, private_mode;
    std::vector<std::string> started;
  };
  const std::string folder = Values().engine_folder;
  const Case cases[] = {
      {"single browser", false, false, false, {folder}},
      {"single browser, private", false, false, true, {folder + " private"}},
      {"tab pages start theirs later, on their own profile", true, false, false, {}},
      {"URL mode", false, true, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDesktopToolkit toolkit{desktop_, journal_};
    platform_.options.EX_TabStyle = c.tabs;
    platform_.options.EX_is_URL = c.url_mode;
    platform_.options.EX_InprivateMode = c.private_mode;
    std::filesystem::remove_all(platform::PathFromUtf8(Values().data_folder));
    std::filesystem::remove_all(platform::PathFromUtf8(folder));
    const std::size_t servers_before = platform_.server.started_urls.size();
    std::optional<std::size_t> servers_then;
    std::optional<bool> content_then;
    std::optional<bool> engine_folder_then;
    toolkit.on_start_engine = [&] {
      servers_then = platform_.server.started_urls.size() - servers_before;
      content_then = std::filesystem::exists(platform::PathFromUtf8(Values().archive_path));
      // Where the Windows loader library is written, so the engine can start through it.
      engine_folder_then = std::filesystem::exists(platform::PathFromUtf8(folder));
    };
    toolkit.while_running = [&toolkit] { toolkit.QuitSoon(); };
    EXPECT_EQ(Run(toolkit), 0);
    EXPECT_EQ(toolkit.engines_started, c.started);
    if (!c.started.empty()) {
      EXPECT_EQ(servers_then, 0u);
      EXPECT_EQ(content_then, false);
      EXPECT_EQ(engine_folder_then, true);
    }
  }
}

TEST_F(ShellSessionTest, AServerThatDoesNotStartIsAskedAboutAndTheWindowKeepsItsDesign) {
  platform_.server.start_error = "port in use";
  platform_.reservations.error = "refused";
  toolkit_.while_running = [this] {
    EXPECT_EQ(MainWindow().caption, "Base_APP");
    ASSERT_NE(MainWindow().window_browser, nullptr);
    // The browser is still pointed at the start page, which then fails to load.
    EXPECT_EQ(MainWindow().window_browser->loads.size(), 1u);
    toolkit_.QuitSoon();
  };

  EXPECT_EQ(Run(toolkit_), 0);

  const std::string question =
      "question Information: First launch requires administrator privileges to configure the "
      "web service. Confirm configuration(Y/N)?";
  EXPECT_EQ(Between("main window created", "message loop"),
            (Journal{"main window created", "tray icon shown", "caption Base_APP", question,
                     "window browser", "main window shown", "browser active", "tray icon hidden"}));
}

TEST_F(ShellSessionTest, ARenamedExecutableIsRefusedBeforeAnyWindow) {
  platform_.options.EX_Create_Update = true;
  platform_.options.EX_exeFileName = "Report.exe";

  EXPECT_EQ(Run(toolkit_), 0);

  EXPECT_EQ(journal_, (Journal{"instance slot opened", "options loaded",
                               "message Warning: The program name must be: [Report.exe]. It "
                               "cannot be modified; otherwise, the upgrade function will not be "
                               "supported."}));
  EXPECT_TRUE(platform_.replacements_removed.empty());
}

// Every way out ends the message loop; then the main window goes (its browser closed first),
// then the web server.
TEST_F(ShellSessionTest, TheMainWindowIsDestroyedBeforeTheServerStops) {
  struct WayOut {
    const char* name;
    std::function<void()> take;
  };
  const std::vector<WayOut> ways = {
      {"the window closed by its close box",
       [this] {
         FakeMainWindow& window = MainWindow();
         ASSERT_TRUE(window.events.OnCloseQuery());
         window.events.OnDestroy();  // what the toolkit does with a window allowed to close
       }},
      {"CloseProgram from the page",
       [this] {
         testing::FakeBrowser& browser = *MainWindow().window_browser;
         browser.BecomeReady();
         ASSERT_NE(browser.host_object, nullptr);
         EXPECT_TRUE(
             browser.host_object->Invoke("CloseProgram", {}, {OriginOfUrl(browser.uri), true})
                 .succeeded);
       }},
      {"the tray menu's Exit", [this] { toolkit_.tray_command(TrayMenuCommand::Exit); }},
  };
  for (const WayOut& way : ways) {
    SCOPED_TRACE(way.name);
    journal_.clear();
    platform_.options.EX_Supports_API = true;
    platform_.options.EX_Hotkey = kCtrlH;
    toolkit_.while_running = way.take;

    EXPECT_EQ(Run(toolkit_), 0);

    const Journal after_loop = Between("message loop", "no such event");
    EXPECT_EQ(std::count(after_loop.begin(), after_loop.end(), "quit"), 1);
    EXPECT_EQ(Only({"message loop", "browser inactive", "hotkey unregistered",
                    "main window destroyed", "server stopped"}),
              (Journal{"message loop", "browser inactive", "hotkey unregistered",
                       "main window destroyed", "server stopped"}));
    EXPECT_TRUE(platform_.restarts.empty());
  }
}

// A second start of a single-instance application activates the first and ends without a
// window of its own. The first window comes forward when visible; hidden in the tray it stays
// hidden.
TEST_F(ShellSessionTest, ASecondStartActivatesTheFirstAndEnds) {
  struct Case {
    const char* name;
    bool hidden_in_tray;
    int brought_to_front;
  };
  for (const Case& test : {Case{"visible", false, 1}, Case{"hidden in the tray", true, 0}}) {
    SCOPED_TRACE(test.name);
    platform_.options.EX_SingleInstance = true;
    platform_.options.EX_Minimize_to_Tray_on_Close = true;
    const int activations_before = desktop_.activations;
    Journal second_journal;
    FakeDesktopToolkit second_toolkit(desktop_, second_journal);
    std::optional<int> second_exit;
    toolkit_.while_running = [&] {
      if (test.hidden_in_tray) {
        EXPECT_FALSE(MainWindow().events.OnCloseQuery());
      }
      const bool visible_before = MainWindow().visible;
      second_exit = Run(second_toolkit);
      EXPECT_EQ(MainWindow().brought_to_front, test.brought_to_front);
      EXPECT_EQ(MainWindow().visible, visible_before);
      toolkit_.QuitSoon();
    };

    EXPECT_EQ(Run(toolkit_), 0);

    EXPECT_EQ(second_exit, 0);
    EXPECT_EQ(desktop_.activations, activations_before + 1);
    EXPECT_EQ(second_toolkit.main_windows_created, 0);
    EXPECT_EQ(second_journal, (Journal{"application window"}));
  }
}

TEST_F(ShellSessionTest, WithoutTheSingleInstanceOptionASecondStartRunsItsOwnWindow) {
  Journal second_journal;
  FakeDesktopToolkit second_toolkit(desktop_, second_journal);
  second_toolkit.while_running = [&] { second_toolkit.QuitSoon(); };
  toolkit_.while_running = [&] {
    EXPECT_EQ(Run(second_toolkit), 0);
    EXPECT_EQ(MainWindow().brought_to_front, 0);
    toolkit_.QuitSoon();
  };

  EXPECT_EQ(Run(toolkit_), 0);

  EXPECT_EQ(desktop_.activations, 0);
  EXPECT_EQ(second_toolkit.main_windows_created, 1);
}

// The splash appears once the main window shows and counts down on a one-second timer: it
// closes at the first tick on which the page has loaded and its delay has run out, or once
// 20 seconds have passed on the monotonic clock, loaded or not.
TEST_F(ShellSessionTest, TheSplashClosesAfterThePageAndItsDelayOrAtTwentySeconds) {
  struct Case {
    const char* name;
    std::int32_t delay;
    std::optional<int> loaded_before_tick;
    std::chrono::seconds clock_per_tick;
    int closing_tick;
  };
  const std::vector<Case> cases = {
      {"loaded at once, delay 2", 2, 1, std::chrono::seconds(1), 3},
      {"loaded late, no delay", 0, 5, std::chrono::seconds(1), 5},
      {"never loaded", 2, std::nullopt, std::chrono::seconds(1), 21},
      // A busy UI thread delays the ticks: the limit follows the clock, not the tick count.
      {"never loaded, late ticks", 2, std::nullopt, std::chrono::seconds(7), 3},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    journal_.clear();
    platform_.options.EX_Include_SplashForm = true;
    platform_.options.EX_SplashDelay = test.delay;
    const int closes_before = toolkit_.splash_closes;
    std::optional<int> closed_at;
    toolkit_.while_running = [&] {
      ASSERT_EQ(toolkit_.RunningTimers(), 1);
      testing::FakeBrowser& browser = *MainWindow().window_browser;
      for (int tick = 1; tick <= 30 && !closed_at; ++tick) {
        if (test.loaded_before_tick == tick) browser.events.OnDomContentLoaded(browser);
        platform_.now += test.clock_per_tick;
        toolkit_.TickTimers();
        if (toolkit_.splash_closes > closes_before) closed_at = tick;
      }
      EXPECT_EQ(toolkit_.RunningTimers(), 0);  // the timer stops with the splash
      toolkit_.QuitSoon();
    };

    EXPECT_EQ(Run(toolkit_), 0);

    EXPECT_EQ(closed_at, test.closing_tick);
    EXPECT_EQ(toolkit_.splash_closes, closes_before + 1);
    EXPECT_EQ(Only({"main window shown", "splash shown", "splash closed"}),
              (Journal{"main window shown", "splash shown", "splash closed"}));
  }
}

// The platform's plain message box: no icon, the application's title as the caption.
TEST_F(ShellSessionTest, AFailedAutostartChangeIsShownInThePlainBox) {
  platform_.options.EX_Autostartonboot = true;
  platform_.autostart.error = "access denied";
  toolkit_.while_running = [this] { toolkit_.QuitSoon(); };

  EXPECT_EQ(Run(toolkit_), 0);

  const std::string shown =
      "message Viewer: 操作失败：access denied\r提示：所有用户自启动需要管理员权限";
  EXPECT_EQ(std::count(journal_.begin(), journal_.end(), shown), 1);
  EXPECT_EQ(toolkit_.message_kinds, std::vector<MessageKind>{MessageKind::Plain});
}

}  // namespace
}  // namespace velumbra
