/*
 * Drives TBase_APP_Form through the shell it depends on. The fixture implements the shell's
 * message, window and program interfaces itself and records every request in counters and lists. A
 * test sets options_, calls CreateForm and then Start. Start starts the fake web server, calls
 * FormCreate with the start URL and aligns the autostart entry; FormShow, FakeBrowser engine
 * events and view events follow. Work the form posts through RunOnUiThread waits in ui_tasks_
 * until RunUiTasks plays the message loop's part, so tests can check state both inside an engine
 * handler and after it. TabbedFormTest repeats the same setup with tabs turned on.
 */
#include "app/base_app_form.h"

#include <gtest/gtest.h>

#include <map>

#include "app/page_loaded_flag.h"
#include "app/startup_steps.h"
#include "app/window_plan.h"
#include "app/window_position.h"
#include "browser/engine_folder.h"
#include "platform/process_env.h"
#include "server/run_segment.h"
#include "server/web_server_platform.h"
#include "tests/unit/fake_shell_view.h"
#include "tests/unit/fake_web_server.h"
#include "tests/unit/memory_autostart_store.h"
#include "tests/unit/scoped_environment.h"
#include "tests/unit/test_folder.h"

namespace velumbra {
namespace {

using testing::FakeBrowser;
using testing::FakeMainWindow;
using testing::FakeNewWindowRequest;
using testing::MemoryAutostartStore;
using testing::RequestNewWindow;

// Records each yes/no question asked during start-up and always answers No.
class AnsweringPrompt final : public UserPrompt {
 public:
  bool AskYesNo(const std::string& text, const std::string&) override {
    questions.push_back(text);
    return false;
  }
  std::vector<std::string> questions;
};

// Answers the exit question and the password dialog as told; records what was asked.
class ScriptedExitPrompts final : public ExitPrompts {
 public:
  bool AskYesNo(const ExitQuestion& question) override {
    questions.push_back(question.text);
    return answer_yes;
  }
  std::string AskExitPasswordText() override {
    ++password_dialogs;
    return typed_password;
  }
  void Beep(int frequency_hz, int duration_ms) override {
    beeps.push_back(std::to_string(frequency_hz) + "/" + std::to_string(duration_ms));
  }
  // Tests set answer_yes and typed_password before the prompt is reached and check the lists and
  // the counter afterwards.
  bool answer_yes = false;
  std::string typed_password;
  std::vector<std::string> questions;
  int password_dialogs = 0;
  std::vector<std::string> beeps;
};

// The fixture is the shell around the form: it records what the form asks of it.
class BaseAppFormTest : public ::testing::Test,
                        public ShellMessages,
                        public ShellWindows,
                        public ShellProgram {
 protected:
  // Member order matters here. folder_ comes before appdata_, and server_log_ and reservations_
  // come before web_server_, so each is built before the member that uses it. APPDATA points into
  // the test folder for the fixture's lifetime.
  BaseAppFormTest()
      : appdata_("APPDATA", folder_.path().string()),
        web_server_([](const HttpRequest&) { return HttpReply{}; },
                    testing::FakePlatform(server_log_, reservations_, true)) {
    options_.EX_Init_Width = 1024;
    options_.EX_init_Height = 700;
    options_.EX_Title_String = "Report Viewer";
    options_.EX_Language_ID = 2;
    options_.EX_SoftName = "Viewer";
  }

  // Each call replaces form_ and destroys any earlier form, so a reference returned by an earlier
  // call must not be used after the next call. The port and the start-up values come from the
  // executable path, and development_ must be set before the call.
  TBase_APP_Form& CreateForm() {
    const std::string executable_path = (folder_.path() / "bin" / "Viewer.exe.exe").string();
    values_ = StartupValuesFor(folder_.path().string(), executable_path,
                               ShellServerPort(executable_path));
    values_.development = development_;
    HostActions host_actions;
    // This callback and TerminateApplication both count into terminations_, so a test sees either
    // path.
    host_actions.terminate_application = [this] { ++terminations_; };
    form_ = std::make_unique<TBase_APP_Form>(
        view_, options_, values_, ShellServices{*this, *this, *this, exit_prompts_, host_actions});
    return *form_;
  }

  // The session's start-up steps around the window's own part.
  void Start(TBase_APP_Form& form) {
    // Same order as a session: the server starts first so that FormCreate knows whether it is
    // listening, and the autostart entry is aligned last.
    const bool listening =
        StartServer(web_server_, options_, values_, prompt_, [this] { ++terminations_; });
    form.FormCreate(StartUrl(options_, web_server_), listening);
    AlignAutostartEntry(autostart_, options_, values_.executable_path, *this);
  }

  // Runs the handler at once, so an exception from it reaches the test.
  void RunGuarded(const std::function<void()>& handler) override { handler(); }
  void ShowMessage(const std::string& text) override { messages_.push_back(text); }
  void ShowInformation(const std::string& text, const std::string& caption) override {
    messages_.push_back(caption + ": " + text);
  }
  void ShowError(const std::string& text, const std::string& caption) override {
    messages_.push_back(caption + ": " + text);
  }
  void ShowAboutBox() override { ++about_boxes_; }
  // Returns clear_answer_ as the dialog's choice; kClearNothing is the answer for a dialog closed
  // without the button.
  std::uint8_t AskClearBrowsingData() override {
    ++cache_clears_;
    return clear_answer_;
  }
  // Takes a sample of the process-wide loaded flag at the moment the splash appears, to show the
  // form cleared it first.
  void ShowSplash() override {
    splash_saw_loaded_flag_ = PageLoadedFlag();
    ++splashes_;
  }
  void SetTrayIconVisible(bool visible) override { tray_icon_visible_ = visible; }
  void SelectApplicationStyle() override {}
  void TerminateApplication() override { ++terminations_; }
  void CheckNewVersion() override {}
  // Queued rather than run, in place of posting to the message loop.
  void RunOnUiThread(std::function<void()> task) override { ui_tasks_.push_back(std::move(task)); }

  // The message loop's turn: what the handlers left for later runs now.
  void RunUiTasks() {
    // Runs tasks first in, first out until the queue is empty. This includes tasks queued by a
    // running task, such as a dialog that then posts its completion message.
    while (!ui_tasks_.empty()) {
      auto task = std::move(ui_tasks_.front());
      ui_tasks_.erase(ui_tasks_.begin());
      task();
    }
  }

  FakeBrowser& WindowBrowser() { return *view_.window_browser; }

  testing::TestFolder folder_;
  testing::ScopedEnvironmentVariable appdata_;
  testing::ServerLog server_log_;
  testing::ReservationLog reservations_;
  TDataModule_WebServer web_server_;
  OptionSet options_;
  StartupValues values_;
  FakeMainWindow view_;
  AnsweringPrompt prompt_;
  ScriptedExitPrompts exit_prompts_;
  std::uint8_t clear_answer_ = kClearNothing;
  bool tray_icon_visible_ = true;
  MemoryAutostartStore autostart_;
  std::vector<std::string> messages_;
  int terminations_ = 0;
  int cache_clears_ = 0;
  int about_boxes_ = 0;
  // Binds into view_, which is declared above and so is built first.
  int& page_loads_ = view_.page_marks;  // the window is marked once a page has loaded
  int splashes_ = 0;
  // Starts true, so a test fails unless ShowSplash saw the flag cleared.
  bool splash_saw_loaded_flag_ = true;
  std::vector<std::function<void()>> ui_tasks_;
  std::unique_ptr<TBase_APP_Form> form_;
  bool development_ = false;
};

TEST_F(BaseAppFormTest, SingleBrowserOpensTheServedStartPageWithTheWindowOptions) {
  options_.EX_InprivateMode = true;
  options_.EX_Title_Theme = "Carbon";
  options_.EX_Title_MinButton = true;
  TBase_APP_Form& form = CreateForm();
  // Before Start the window keeps its designed caption.
  EXPECT_EQ(view_.caption, kDesignerCaption);

  Start(form);

  EXPECT_EQ(view_.caption, "Report Viewer");
  EXPECT_EQ(view_.bounds.width, 1024);
  EXPECT_EQ(view_.bounds.height, 700);
  EXPECT_TRUE(view_.minimize_button);
  EXPECT_FALSE(view_.maximize_button);
  EXPECT_EQ(view_.theme, "Carbon");
  ASSERT_NE(view_.window_browser, nullptr);
  FakeBrowser& browser = WindowBrowser();
  const std::string executable_path = (folder_.path() / "bin" / "Viewer.exe.exe").string();
  // The port comes from the executable path in the same way CreateForm derives it.
  EXPECT_EQ(browser.uri, StartPageUrl(ShellServerPort(executable_path), RunSegment()));
  EXPECT_EQ(browser.data_folder, EngineFolderFor(folder_.path().string(), "Viewer.exe.exe"));
  EXPECT_FALSE(browser.exclusive);
  EXPECT_TRUE(browser.private_mode);
  // The browser is made but stays hidden and inactive until FormShow.
  EXPECT_FALSE(browser.visible);
  EXPECT_FALSE(browser.active);
  // The window caption never follows the page title in this mode.
  EXPECT_FALSE(browser.events.OnDocumentTitleChanged);
  EXPECT_FALSE(view_.tabs_shown);
}

TEST_F(BaseAppFormTest, ShowStartsTheEngineAndAddsTheAboutItemOnce) {
  TBase_APP_Form& form = CreateForm();
  Start(form);
  // The second show must not start the engine again or add a second About item.
  form.FormShow();
  form.FormShow();

  EXPECT_TRUE(WindowBrowser().visible);
  EXPECT_EQ(WindowBrowser().activations, 1);
  EXPECT_EQ(view_.system_menu, (std::vector<std::string>{"-", "2024:About Viewer"}));
  // Only AboutCommandId opens the box; the next id is ignored.
  view_.events.OnSystemCommand(AboutCommandId);
  view_.events.OnSystemCommand(AboutCommandId + 1);
  EXPECT_EQ(about_boxes_, 1);
}

TEST_F(BaseAppFormTest, OtherLanguagesGetOnlyTheSeparator) {
  // With language 3 the system menu gets only the separator.
  options_.EX_Language_ID = 3;
  TBase_APP_Form& form = CreateForm();
  Start(form);
  form.FormShow();
  EXPECT_EQ(view_.system_menu, std::vector<std::string>{"-"});
}

TEST_F(BaseAppFormTest, AServerThatDoesNotStartLeavesTheDesignedWindow) {
  // Both the server start and the reservation fail. StartServer reports that it is not listening
  // and asks the user one question, which prompt_ answers No.
  server_log_.start_error = "port in use";
  reservations_.error = "refused";
  TBase_APP_Form& form = CreateForm();
  Start(form);

  EXPECT_EQ(view_.caption, kDesignerCaption);
  // A width of 0 shows that the window options were never applied.
  EXPECT_EQ(view_.bounds.width, 0);
  ASSERT_NE(view_.window_browser, nullptr);  // the browser is still made
  EXPECT_EQ(prompt_.questions.size(), 1u);
}

TEST_F(BaseAppFormTest, UrlModeOpensTheConfiguredAddressAsItIs) {
  options_.EX_is_URL = true;
  // Mixed case and the query string are kept: the address is used without changes.
  options_.EX_Web_URL_File = "https://Example.org/app?x=1";
  TBase_APP_Form& form = CreateForm();
  Start(form);
  EXPECT_EQ(WindowBrowser().uri, "https://Example.org/app?x=1");
}

TEST_F(BaseAppFormTest, ReadyBrowserGetsItsSettingsAndTheHostObjectOnlyWhenAllowed) {
  options_.EX_UserAgent = "MyAgent";
  options_.EX_Scroll_Wheel_Zoom = true;
  TBase_APP_Form& form = CreateForm();
  Start(form);
  form.FormShow();
  // BecomeReady applies options_ as they stand at that moment, so turning on EX_Supports_API later
  // takes effect at the second ready event without a new form.
  WindowBrowser().BecomeReady();
  // The configured user agent gets " (Chrome)" appended.
  EXPECT_EQ(WindowBrowser().settings.user_agent, "MyAgent (Chrome)");
  EXPECT_TRUE(WindowBrowser().settings.zoom_control);
  EXPECT_EQ(WindowBrowser().host_object, nullptr);

  options_.EX_Supports_API = true;
  WindowBrowser().BecomeReady();
  ASSERT_NE(WindowBrowser().host_object, nullptr);
  EXPECT_EQ(WindowBrowser().host_object_name, "Demo");
}

TEST_F(BaseAppFormTest, TheHostObjectAnswersOnlyTheStartPagesOrigin) {
  options_.EX_Supports_API = true;
  TBase_APP_Form& form = CreateForm();
  Start(form);
  WindowBrowser().BecomeReady();
  const auto& object = *WindowBrowser().host_object;

  // The last Invoke argument holds the caller's origin and a flag. Only the start page's own
  // origin with the flag set may close the program, and that call is counted in terminations_.
  const std::string own_origin = OriginOfUrl(WindowBrowser().uri);
  EXPECT_FALSE(object.Invoke("CloseProgram", {}, {"https://elsewhere.example", true}).succeeded);
  EXPECT_FALSE(object.Invoke("CloseProgram", {}, {own_origin, false}).succeeded);
  EXPECT_EQ(terminations_, 0);
  EXPECT_TRUE(object.Invoke("CloseProgram", {}, {own_origin, true}).succeeded);
  EXPECT_EQ(terminations_, 1);
}

TEST_F(BaseAppFormTest, AFailedHostObjectIsReportedAndTheBrowserGoesOn) {
  options_.EX_Supports_API = true;
  TBase_APP_Form& form = CreateForm();
  Start(form);
  // The failure is reported through a queued task, so the message only appears after RunUiTasks.
  WindowBrowser().host_object_error = "no bridge";
  WindowBrowser().BecomeReady();
  RunUiTasks();
  EXPECT_EQ(messages_, std::vector<std::string>{"装载AddHostObject 出现错误: no bridge"});
}

TEST_F(BaseAppFormTest, KeysAndMenuCommandsReachTheWindow) {
  options_.EX_Launch_Fullscreen = true;
  options_.EX_Disabledebug = true;
  TBase_APP_Form& form = CreateForm();
  Start(form);
  FakeBrowser& browser = WindowBrowser();

  bool handled = false;
  // F4 is marked handled and queues the clear-data dialog. Escape is left unhandled for the engine
  // but still queues a close request.
  browser.events.OnAcceleratorKeyPressed(browser, {kVirtualKeyF4, KeyEventKind::KeyDown}, handled);
  EXPECT_TRUE(handled);
  RunUiTasks();
  EXPECT_EQ(cache_clears_, 1);
  handled = false;
  browser.events.OnAcceleratorKeyPressed(browser, {kVirtualKeyEscape, KeyEventKind::KeyDown},
                                         handled);
  EXPECT_FALSE(handled);
  RunUiTasks();
  EXPECT_EQ(view_.close_requests, 1);

  // With kClearNothing the ClearCache command opens the dialog but produces no completion message.
  browser.events.OnContextMenuCommand(browser, ShellCommand::Exit);
  browser.events.OnContextMenuCommand(browser, ShellCommand::About);
  browser.events.OnContextMenuCommand(browser, ShellCommand::ClearCache);
  RunUiTasks();
  EXPECT_EQ(view_.close_requests, 2);
  EXPECT_EQ(about_boxes_, 1);
  EXPECT_EQ(cache_clears_, 2);
  // Full screen: no border, maximised, whatever the other options say.
  EXPECT_TRUE(view_.fullscreen);
  EXPECT_TRUE(view_.maximized);
  EXPECT_FALSE(view_.resizable);
}

// The engine waits for its handler: the handler only decides, and what opens a dialog, shows
// a message or closes the window runs once the handler has returned.
TEST_F(BaseAppFormTest, EngineHandlersReturnBeforeTheirDialogsAndTheClose) {
  options_.EX_Launch_Fullscreen = true;
  options_.EX_Disabledebug = true;
  // With kClearCache each clear shows a completion message, which accounts for the two messages
  // checked below.
  clear_answer_ = kClearCache;
  TBase_APP_Form& form = CreateForm();
  Start(form);
  form.FormShow();
  FakeBrowser& browser = WindowBrowser();
  browser.BecomeReady();
  // Empties the queue before the handlers run, so only their own tasks are counted.
  RunUiTasks();

  bool handled = false;
  browser.events.OnAcceleratorKeyPressed(browser, {kVirtualKeyF4, KeyEventKind::KeyDown}, handled);
  browser.events.OnAcceleratorKeyPressed(browser, {kVirtualKeyEscape, KeyEventKind::KeyDown},
                                         handled);
  for (ShellCommand command : {ShellCommand::Exit, ShellCommand::About, ShellCommand::ClearCache}) {
    browser.events.OnContextMenuCommand(browser, command);
  }
  // handled still holds the true set by F4; Escape does not change it.
  EXPECT_TRUE(handled);
  EXPECT_EQ(cache_clears_, 0);
  EXPECT_EQ(view_.close_requests, 0);
  EXPECT_EQ(about_boxes_, 0);

  // Two clear-data dialogs, each followed by its completion message once the loop runs again.
  RunUiTasks();
  // Two clears come from F4 and the ClearCache command, and two closes from Escape and Exit.
  EXPECT_EQ(cache_clears_, 2);
  EXPECT_EQ(view_.close_requests, 2);
  EXPECT_EQ(about_boxes_, 1);
  EXPECT_EQ(messages_.size(), 2u);

  // Nothing queued runs once the window is gone.
  browser.events.OnAcceleratorKeyPressed(browser, {kVirtualKeyF4, KeyEventKind::KeyDown}, handled);
  // After OnDestroy, the F4 task queued just before has no effect when the loop runs it.
  view_.events.OnDestroy();
  RunUiTasks();
  EXPECT_EQ(cache_clears_, 2);
}

TEST_F(BaseAppFormTest, ContentLoadedSetsTheProcessFlag) {
  TBase_APP_Form& form = CreateForm();
  Start(form);
  // Cleared first, because the flag is process-wide and may have been left set.
  SetPageLoadedFlag(false);
  WindowBrowser().events.OnDomContentLoaded(WindowBrowser());
  EXPECT_TRUE(PageLoadedFlag());
  EXPECT_EQ(page_loads_, 1);
}

TEST_F(BaseAppFormTest, NewWindowsStayInTheSingleBrowser) {
  TBase_APP_Form& form = CreateForm();
  Start(form);
  // In single-browser mode the request navigates the one browser instead of opening a window.
  RequestNewWindow(WindowBrowser(), "http://localhost/other.html");
  EXPECT_EQ(WindowBrowser().uri, "http://localhost/other.html");
  EXPECT_FALSE(view_.tabs_shown);
}

TEST_F(BaseAppFormTest, BlankWindowsNeverTakeTheSingleBrowsersPage) {
  TBase_APP_Form& form = CreateForm();
  Start(form);
  const std::string page = WindowBrowser().uri;
  // Empty and about:blank requests are ignored, and no request is given a window of its own.
  for (const std::string blank : {"", "about:blank"}) {
    const FakeNewWindowRequest request = RequestNewWindow(WindowBrowser(), blank);
    EXPECT_EQ(WindowBrowser().uri, page) << '"' << blank << '"';
    EXPECT_EQ(request.opened_in, nullptr) << '"' << blank << '"';
  }
  EXPECT_EQ(RequestNewWindow(WindowBrowser(), "http://localhost/other.html").opened_in, nullptr);
}

TEST_F(BaseAppFormTest, AutostartFollowsTheOptionAtEveryStart) {
  options_.EX_Autostartonboot = true;
  // Each Start makes the entry match the current option: on writes the quoted executable path, off
  // removes the entry.
  Start(CreateForm());
  const std::string path = (folder_.path() / "bin" / "Viewer.exe.exe").string();
  EXPECT_EQ(autostart_.entries,
            (std::map<std::string, std::string>{{"Viewer", "\"" + path + "\""}}));

  options_.EX_Autostartonboot = false;
  Start(CreateForm());
  EXPECT_TRUE(autostart_.entries.empty());
}

TEST_F(BaseAppFormTest, AFailedAutostartChangeIsShownAndStartUpGoesOn) {
  options_.EX_Autostartonboot = true;
  // The store's error text is shown inside the fixed message, and start-up goes on to apply the
  // window options.
  autostart_.error = "access denied";
  Start(CreateForm());
  EXPECT_EQ(messages_, std::vector<std::string>{
                           "操作失败：access denied\r提示：所有用户自启动需要管理员权限"});
  EXPECT_EQ(view_.caption, "Report Viewer");

  messages_.clear();
  autostart_.can_open = false;
  Start(CreateForm());
  EXPECT_TRUE(messages_.empty());  // an unopenable store fails without a message
}

TEST_F(BaseAppFormTest, CloseWithTheTrayOptionHidesWithoutAsking) {
  options_.EX_Minimize_to_Tray_on_Close = true;
  options_.EX_Confirm_on_Exit = true;
  TBase_APP_Form& form = CreateForm();
  Start(form);
  view_.Show();
  EXPECT_FALSE(tray_icon_visible_);  // showing hides the tray icon

  // The close query returns false: the window is hidden to the tray instead of closing, and no
  // exit question is asked despite EX_Confirm_on_Exit.
  EXPECT_FALSE(view_.events.OnCloseQuery());
  EXPECT_FALSE(view_.visible);
  EXPECT_FALSE(view_.taskbar_button);
  EXPECT_TRUE(tray_icon_visible_);
  EXPECT_TRUE(exit_prompts_.questions.empty());

  // The tray menu's Exit does not pass the close query: it asks.
  form.N_ExitClick();
  EXPECT_EQ(exit_prompts_.questions, std::vector<std::string>{"确认退出程序 [Viewer] 吗（Y/N）？"});
  EXPECT_EQ(terminations_, 0);  // answered No
  exit_prompts_.answer_yes = true;
  form.N_ExitClick();
  EXPECT_EQ(terminations_, 1);

  // N_Show brings the window back without its taskbar button; a tray click with it.
  form.N_ShowClick();
  EXPECT_TRUE(view_.visible);
  EXPECT_FALSE(view_.taskbar_button);
  view_.Hide();
  form.TrayIconClick();
  EXPECT_TRUE(view_.taskbar_button);
}

TEST_F(BaseAppFormTest, ExitPasswordDecidesTheCloseAndSavesThePosition) {
  options_.EX_Confirm_on_Exit = true;
  options_.EX_ExitPassword = "s3cret";
  options_.EX_Save_Window_Pos_Size = true;
  TBase_APP_Form& form = CreateForm();
  Start(form);
  const std::string position_file = WindowPositionPathFor(
      folder_.path().string(), (folder_.path() / "bin" / "Viewer.exe.exe").string());

  // The check is case-sensitive. The wrong case refuses the close, with no beep and no position
  // saved.
  exit_prompts_.typed_password = "S3cret";
  EXPECT_FALSE(view_.events.OnCloseQuery());
  EXPECT_TRUE(exit_prompts_.beeps.empty());
  EXPECT_FALSE(LoadWindowPosition(position_file));

  exit_prompts_.typed_password = "s3cret";
  view_.SetBounds({10, 20, 800, 600});
  // The right password lets the close go ahead. It beeps at 1200 Hz for 300 ms, as Beep records
  // it, and saves the bounds set just before with scale 100.
  EXPECT_TRUE(view_.events.OnCloseQuery());
  EXPECT_EQ(exit_prompts_.beeps, std::vector<std::string>{"1200/300"});
  const auto saved = LoadWindowPosition(position_file);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->bounds, (WindowRect{10, 20, 800, 600}));
  EXPECT_EQ(saved->scale, 100);
}

TEST_F(BaseAppFormTest, SavedPositionIsLoadedAtTheNextStart) {
  options_.EX_Save_Window_Pos_Size = true;
  // The saved record holds scale 125 and the bounds; at the next start the bounds are applied as
  // saved.
  SaveWindowPosition(WindowPositionPathFor(folder_.path().string(),
                                           (folder_.path() / "bin" / "Viewer.exe.exe").string()),
                     {125, {30, 40, 700, 500}});
  Start(CreateForm());
  EXPECT_EQ(view_.bounds, (WindowRect{30, 40, 700, 500}));
}

TEST_F(BaseAppFormTest, CentringPlacesTheSavedSizeInTheMiddleOfTheScreen) {
  const std::string position_file = WindowPositionPathFor(
      folder_.path().string(), (folder_.path() / "bin" / "Viewer.exe.exe").string());
  options_.EX_Init_Pos_Center = true;
  Start(CreateForm());
  EXPECT_EQ(view_.bounds, (WindowRect{448, 190, 1024, 700}));  // the outer rectangle centred

  options_.EX_Save_Window_Pos_Size = true;
  SaveWindowPosition(position_file, {100, {30, 40, 700, 500}});
  // Centring uses the saved size within the screen rectangle: x = 1600 + (1280 - 700) / 2 = 1890
  // and y = 0 + (1024 - 500) / 2 = 262.
  view_.screen = {1600, 0, 1280, 1024};
  Start(CreateForm());
  EXPECT_EQ(view_.bounds, (WindowRect{1890, 262, 700, 500}));
}

TEST_F(BaseAppFormTest, AHiddenWindowComesBackAndIsSavedAtItsLastPlace) {
  options_.EX_Minimize_to_Tray_on_Close = true;
  options_.EX_Save_Window_Pos_Size = true;
  options_.EX_Hotkey = 0x4000 | 0x48;
  exit_prompts_.answer_yes = true;
  TBase_APP_Form& form = CreateForm();
  Start(form);
  view_.Show();
  const WindowRect moved{300, 200, 1024, 700};
  // Each way into the tray, then each way back; the toolkit forgets a hidden window's place.
  const std::vector<std::function<void()>> shows = {[&] { form.TrayIconClick(); },
                                                    [&] { form.N_ShowClick(); },
                                                    [&] { form.HotKeyToggle(0x4000 | 0x48); }};
  // Ways 0 and 1 hide through the close query, which the tray option turns into a hide; way 2
  // hides with the hot key. Each time the bounds are reset while hidden, and showing must restore
  // the place held before the hide.
  for (std::size_t way = 0; way < shows.size(); ++way) {
    view_.bounds = moved;
    if (way == 2) {
      form.HotKeyToggle(0x4000 | 0x48);
    } else {
      EXPECT_FALSE(view_.events.OnCloseQuery());
    }
    ASSERT_FALSE(view_.visible);
    view_.bounds = {0, 0, 1024, 700};
    shows[way]();
    EXPECT_TRUE(view_.visible);
    EXPECT_EQ(view_.bounds, moved) << way;
  }

  // A last hide, then an exit answered Yes: the saved position is the remembered one, not the
  // reset bounds.
  view_.events.OnCloseQuery();
  view_.bounds = {0, 0, 1024, 700};  // what a hidden window reports
  form.N_ExitClick();
  const auto saved = LoadWindowPosition(WindowPositionPathFor(
      folder_.path().string(), (folder_.path() / "bin" / "Viewer.exe.exe").string()));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->bounds, moved);
}

TEST_F(BaseAppFormTest, HotKeyHidesAndShowsTheWindow) {
  options_.EX_Hotkey = 0x4000 | 0x48;  // Ctrl+H
  TBase_APP_Form& form = CreateForm();
  Start(form);
  view_.Show();
  // The first press hides the window and its taskbar button. The second press restores both and
  // brings the window to the front once.
  form.HotKeyToggle(0x4000 | 0x48);
  EXPECT_FALSE(view_.visible);
  EXPECT_FALSE(view_.taskbar_button);
  EXPECT_FALSE(tray_icon_visible_);  // no tray option: no tray icon either
  form.HotKeyToggle(0x4000 | 0x48);
  EXPECT_TRUE(view_.visible);
  EXPECT_TRUE(view_.taskbar_button);
  EXPECT_EQ(view_.brought_to_front, 1);
}

TEST_F(BaseAppFormTest, ClearingAsksAndClearsTheChosenKinds) {
  TBase_APP_Form& form = CreateForm();
  Start(form);
  form.FormShow();
  form.ClearBrowserCache();  // closed without the button
  EXPECT_TRUE(WindowBrowser().cleared.empty());

  clear_answer_ = kClearCacheAndPasswords;
  form.ClearBrowserCache();
  ASSERT_EQ(WindowBrowser().cleared.size(), 1u);
  // The engine is asked once, with the kinds KindsToClear derives from the dialog's answer.
  EXPECT_EQ(WindowBrowser().cleared[0], KindsToClear(kClearCacheAndPasswords));
  RunUiTasks();  // the message waits until the engine's completion handler has returned
  EXPECT_EQ(messages_, std::vector<std::string>{"提示: 系统缓存数据清理完成！"});
}

TEST_F(BaseAppFormTest, ClearingOnExitTellsTheBrowserBeforeClosingItAndDeletesTheProfile) {
  // Runs once for each setting, with a new form each round. The EBWebView folder under the data
  // folder must survive FormDestroy unless clearing on exit is on.
  for (const bool clear_on_exit : {false, true}) {
    SCOPED_TRACE(clear_on_exit);
    options_.EX_Clear_Data_on_Exit = clear_on_exit;
    TBase_APP_Form& form = CreateForm();
    Start(form);
    form.FormShow();
    FakeBrowser& browser = WindowBrowser();
    const std::filesystem::path profile = std::filesystem::path(browser.data_folder) / "EBWebView";
    std::filesystem::create_directories(profile / "storage");

    form.FormDestroy();

    // When it closes, the browser is told whether its profile is about to be deleted.
    EXPECT_EQ(browser.closed_knowing_profile_deleted, clear_on_exit);
    EXPECT_EQ(std::filesystem::exists(profile), !clear_on_exit);
  }
}

TEST_F(BaseAppFormTest, ClearingOnExitDeletesOnlyOnceTheEngineHasLetGoOfTheProfile) {
  options_.EX_Clear_Data_on_Exit = true;
  TBase_APP_Form& form = CreateForm();
  Start(form);
  form.FormShow();
  FakeBrowser& browser = WindowBrowser();
  const std::filesystem::path profile = std::filesystem::path(browser.data_folder) / "EBWebView";
  std::filesystem::create_directories(profile / "storage");
  std::vector<std::string> journal;
  // The journal records the order of the engine's steps. on_release_wait runs during the wait,
  // when the profile must still be there.
  browser.journal = [&journal](const std::string& line) { journal.push_back(line); };
  bool profile_there_while_waiting = false;
  browser.on_release_wait = [&] { profile_there_while_waiting = std::filesystem::exists(profile); };

  form.FormDestroy();

  EXPECT_EQ(journal, (std::vector<std::string>{"browser inactive", "profile wait"}));
  // Exactly one wait, limited by kProfileReleaseLimit.
  EXPECT_EQ(browser.release_waits, std::vector<std::chrono::milliseconds>{kProfileReleaseLimit});
  EXPECT_TRUE(profile_there_while_waiting);
  EXPECT_FALSE(std::filesystem::exists(profile));
}

TEST_F(BaseAppFormTest, EngineTroubleIsShownInTheErrorBoxOfAPageThatFails) {
  struct Case {
    EngineTrouble trouble;
    int language;
    std::string expected;
  };
  const Case cases[] = {
      {EngineTrouble::CrashedRepeatedly, 1,
       "出错啦: 浏览器引擎多次异常退出，页面无法显示，请重新启动程序。"},
      {EngineTrouble::CrashedRepeatedly, 2,
       "出错啦: The browser engine failed again and again; the page cannot be shown. Please "
       "restart the program."},
      {EngineTrouble::FolderInUse, 1,
       "出错啦: 浏览器数据文件夹正被另一版本或另一设置的 WebView2 "
       "运行时使用，请关闭正在使用它的其他程序后重试。"},
      {EngineTrouble::FolderInUse, 2,
       "出错啦: The browser's data folder is in use by another WebView2 runtime version or with "
       "other settings. Close the other programs that use it, then try again."},
  };
  // Each case builds a new form with its language, and each trouble gives a different text for
  // languages 1 and 2 under the same caption.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    options_.EX_Language_ID = c.language;
    messages_.clear();
    TBase_APP_Form& form = CreateForm();
    Start(form);
    form.FormShow();
    FakeBrowser& browser = WindowBrowser();
    ASSERT_TRUE(browser.events.OnEngineTrouble);
    browser.events.OnEngineTrouble(browser, c.trouble);
    EXPECT_EQ(messages_, std::vector<std::string>{c.expected});
  }
}

TEST_F(BaseAppFormTest, TheSplashAppearsOnceAndWaitsForAFreshPageLoad) {
  options_.EX_Include_SplashForm = true;
  TBase_APP_Form& form = CreateForm();
  Start(form);
  // Set beforehand to show that the form clears the flag before the splash appears.
  SetPageLoadedFlag(true);
  form.FormShow();
  EXPECT_EQ(splashes_, 1);
  EXPECT_FALSE(splash_saw_loaded_flag_);
  // Showed_Flash records that the splash has been shown, and no second splash follows.
  EXPECT_TRUE(form.Showed_Flash);
  form.FormShow();  // back from the tray: no second splash
  EXPECT_EQ(splashes_, 1);

  // A second form with the option off shows no splash and leaves its own flag false.
  options_.EX_Include_SplashForm = false;
  TBase_APP_Form& plain = CreateForm();
  Start(plain);
  plain.FormShow();
  EXPECT_EQ(splashes_, 1);
  EXPECT_FALSE(plain.Showed_Flash);
}

class TabbedFormTest : public BaseAppFormTest {
 protected:
  // Turned on before CreateForm, so every tabbed test builds its form in tab mode.
  TabbedFormTest() { options_.EX_TabStyle = true; }
};

TEST_F(TabbedFormTest, TheFirstTabWaitsForTheWindowsFirstShow) {
  TBase_APP_Form& form = CreateForm();
  Start(form);
  ASSERT_TRUE(view_.tabs_shown);
  ASSERT_EQ(view_.TabCount(), 1);
  // Tab mode makes no window browser. The first tab uses the shared page folder and follows title
  // changes.
  EXPECT_EQ(view_.window_browser, nullptr);
  FakeBrowser& first = view_.Tab(0);
  EXPECT_EQ(first.data_folder, SharedPageFolderFor(folder_.path().string()));
  EXPECT_FALSE(first.active);
  EXPECT_TRUE(first.events.OnDocumentTitleChanged);

  // The first show activates the first tab, and a later show does not activate it again.
  form.FormShow();
  EXPECT_TRUE(first.active);
  form.FormShow();
  EXPECT_EQ(first.activations, 1);
}

TEST_F(TabbedFormTest, NewWindowRequestsOpenOrReuseTabs) {
  TBase_APP_Form& form = CreateForm();
  Start(form);
  form.FormShow();
  FakeBrowser& first = view_.Tab(0);

  // A new address opens a second tab, which starts at once and is selected.
  RequestNewWindow(first, "http://localhost/a.html");
  ASSERT_EQ(view_.TabCount(), 2);
  EXPECT_TRUE(view_.Tab(1).active);  // later tabs start at once
  EXPECT_EQ(view_.active_tab, 1);

  view_.SelectTab(0);
  // An address already open in a tab selects that tab and loads the address again instead of
  // opening another tab.
  const std::size_t loads_before = view_.Tab(1).loads.size();
  RequestNewWindow(first, "http://localhost/a.html");
  EXPECT_EQ(view_.TabCount(), 2);
  EXPECT_EQ(view_.active_tab, 1);
  EXPECT_EQ(view_.Tab(1).loads.size(), loads_before + 1);  // the found tab loads it again

  // Only the exact address matches.
  RequestNewWindow(first, "http://localhost/A.html");
  EXPECT_EQ(view_.TabCount(), 3);
}

TEST_F(TabbedFormTest, ANewTabBecomesThePagesWindowAndAFoundTabIsOnlyNavigated) {
  TBase_APP_Form& form = CreateForm();
  Start(form);
  form.FormShow();
  FakeBrowser& first = view_.Tab(0);
  // Each new tab becomes the window the request asked for. It is started once and loads exactly
  // the requested address, even about:blank. It uses the first tab's folder and private mode and
  // can open windows itself.
  for (const std::string address : {"http://localhost/a.html", "about:blank"}) {
    const int tabs_before = view_.TabCount();
    const FakeNewWindowRequest opened = RequestNewWindow(first, address);
    ASSERT_EQ(view_.TabCount(), tabs_before + 1) << address;
    FakeBrowser& tab = view_.Tab(tabs_before);
    EXPECT_EQ(opened.opened_in, &tab) << address;
    // Started once, by the request; the engine loads what the page asked for.
    EXPECT_EQ(tab.activations, 1) << address;
    EXPECT_EQ(tab.loads, std::vector<std::string>{address}) << address;
    EXPECT_EQ(tab.data_folder, first.data_folder) << address;
    EXPECT_EQ(tab.private_mode, first.private_mode) << address;
    EXPECT_TRUE(tab.events.OnNewWindowRequested) << address;
  }
  // An address already open in a tab gives the request no window.
  const FakeNewWindowRequest found = RequestNewWindow(first, "http://localhost/a.html");
  EXPECT_EQ(found.opened_in, nullptr);
  EXPECT_EQ(view_.TabCount(), 3);
}

TEST_F(TabbedFormTest, ANewTabThatCannotTakeTheRequestIsReportedAfterTheEngineEvent) {
  TBase_APP_Form& form = CreateForm();
  Start(form);
  form.FormShow();
  FakeBrowser& first = view_.Tab(0);
  FakeNewWindowRequest request("http://localhost/a.html");
  request.opened_in = &first;  // a request that was answered already refuses a second window
  // During the event the failure is only queued; it is shown once the loop runs.
  first.events.OnNewWindowRequested(first, request);
  EXPECT_TRUE(messages_.empty());
  RunUiTasks();
  EXPECT_EQ(messages_, std::vector<std::string>{"出错啦: A request opens one window"});
}

TEST_F(TabbedFormTest, TitlesNameTheTabs) {
  TBase_APP_Form& form = CreateForm();
  Start(form);
  FakeBrowser& first = view_.Tab(0);
  // A title is shown in capitals with padding, but a title such as Index.HTML is replaced by the
  // fixed caption expected below.
  first.title = "Report";
  first.events.OnDocumentTitleChanged(first);
  EXPECT_EQ(view_.captions[0], "   REPORT ");
  first.title = "Index.HTML";
  first.events.OnDocumentTitleChanged(first);
  EXPECT_EQ(view_.captions[0], "        Velumbra   ");
}

TEST_F(TabbedFormTest, TheFirstTabOnlyClosesByTheButtonAndNeverAsTheLastOne) {
  view_.scale = 125;
  TBase_APP_Form& form = CreateForm();
  Start(form);
  form.FormShow();
  // With one tab the close button is hidden, and neither a double-click nor the button closes that
  // tab.
  EXPECT_FALSE(view_.close_button_visible);
  view_.events.OnTabDoubleClick(0);
  view_.events.OnCloseButtonClick();
  EXPECT_EQ(view_.TabCount(), 1);

  RequestNewWindow(view_.Tab(0), "http://localhost/b.html");
  RequestNewWindow(view_.Tab(0), "http://localhost/c.html");
  EXPECT_TRUE(view_.close_button_visible);
  EXPECT_EQ(view_.close_button_size, 22);
  EXPECT_EQ(view_.close_button_image_size, 16);
  EXPECT_EQ(view_.close_button_hint, "Close Current Page");

  // A double-click never closes the first tab. The close button does close it when it is selected
  // and other tabs remain.
  view_.events.OnTabDoubleClick(0);
  EXPECT_EQ(view_.TabCount(), 3);
  view_.SelectTab(0);
  view_.events.OnCloseButtonClick();
  ASSERT_EQ(view_.TabCount(), 2);
  EXPECT_EQ(view_.Tab(0).uri, "http://localhost/b.html");
  view_.events.OnTabDoubleClick(0);  // the former second tab is now the first
  EXPECT_EQ(view_.TabCount(), 2);
  // A double-click closes any other tab. Once one tab is left, the close button hides again.
  view_.events.OnTabDoubleClick(1);
  EXPECT_EQ(view_.TabCount(), 1);
  EXPECT_FALSE(view_.close_button_visible);
}

}  // namespace
}  // namespace velumbra

namespace velumbra {
namespace {

TEST_F(TabbedFormTest, ADevelopmentReloadReachesEveryOpenPageButThoseThatOptedOut) {
  development_ = true;
  TBase_APP_Form& form = CreateForm();
  Start(form);
  form.FormShow();
  FakeBrowser& first = view_.Tab(0);
  first.BecomeReady();
  // A development run makes the engine report page errors.
  EXPECT_TRUE(first.settings.report_page_errors);
  // Only the exact value off opts a page out of development reloads; offline does not.
  RequestNewWindow(first, "http://localhost/b.html?x=1&velumbra-reload=off");
  RequestNewWindow(first, "http://localhost/c.html?velumbra-reload=offline");
  ASSERT_EQ(view_.TabCount(), 3);

  form.ReloadPages();
  form.ReloadPages();
  // Each ReloadPages call reloads every page that did not opt out, so two calls give two reloads.
  EXPECT_EQ(first.reloads, 2);
  EXPECT_EQ(view_.Tab(1).reloads, 0);
  EXPECT_EQ(view_.Tab(2).reloads, 2);
}

TEST_F(BaseAppFormTest, APackagedRunReportsNoPageErrorsAndReloadsTheSingleBrowser) {
  TBase_APP_Form& form = CreateForm();
  Start(form);
  form.FormShow();
  WindowBrowser().BecomeReady();
  // Without development_ page errors are not reported, and ReloadPages still reloads the single
  // browser.
  EXPECT_FALSE(WindowBrowser().settings.report_page_errors);
  form.ReloadPages();
  EXPECT_EQ(WindowBrowser().reloads, 1);
}

}  // namespace
}  // namespace velumbra
