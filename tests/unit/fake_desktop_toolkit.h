// A desktop toolkit without a display, for driving a ShellSession in the test process. Its
// main window is the FakeMainWindow; its message loop runs what the test gives it; its timers
// tick when the test says so; its message boxes are answered by the test. What happens is
// noted in a journal, so tests can check the order of steps.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop_toolkit.h"
#include "tests/unit/fake_shell_view.h"

namespace velumbra::testing {

using Journal = std::vector<std::string>;

// The desktop several fake toolkits share, as the processes of one user share theirs: each
// toolkit's application window is found here by its handle, and activating it runs that
// toolkit's activation handler at once.
class FakeDesktop final : public InstanceWindows {
 public:
  std::uint32_t AddApplicationWindow(std::function<void()> on_activate_request) {
    const std::uint32_t handle = next_handle_++;
    windows_[handle] = std::move(on_activate_request);
    return handle;
  }
  void RemoveApplicationWindow(std::uint32_t handle) { windows_.erase(handle); }

  bool IsLiveApplicationWindow(std::uint32_t window) override { return windows_.count(window) > 0; }
  void RestoreAndRaise(std::uint32_t window) override {
    ++activations;
    const auto found = windows_.find(window);
    if (found != windows_.end() && found->second) found->second();
  }

  int activations = 0;

 private:
  std::map<std::uint32_t, std::function<void()>> windows_;
  std::uint32_t next_handle_ = 0x1000;
};

class FakeDesktopToolkit final : public DesktopToolkit {
 public:
  FakeDesktopToolkit(FakeDesktop& desktop, Journal& journal)
      : desktop_(desktop), journal_(journal) {}
  ~FakeDesktopToolkit() override {
    if (application_window != 0) desktop_.RemoveApplicationWindow(application_window);
  }
  FakeDesktopToolkit(const FakeDesktopToolkit&) = delete;
  FakeDesktopToolkit& operator=(const FakeDesktopToolkit&) = delete;

  std::string ApplicationName() override { return "Viewer"; }

  void ShowMessage(MessageKind kind, const std::string& text, const std::string& caption) override {
    message_kinds.push_back(kind);
    Note("message " + caption + ": " + text);
  }
  bool AskYesNo(MessageKind, const std::string& text, const std::string& caption, bool) override {
    Note("question " + caption + ": " + text);
    return answer_yes;
  }
  void Beep(int, int) override { Note("beep"); }

  // A toolkit run again by the same test replaces its window, as a new process would.
  std::uint32_t CreateApplicationWindow(std::function<void()> on_activate_request) override {
    if (application_window != 0) desktop_.RemoveApplicationWindow(application_window);
    application_window = desktop_.AddApplicationWindow(std::move(on_activate_request));
    Note("application window");
    return application_window;
  }
  InstanceWindows& OtherInstances() override { return desktop_; }

  // Kept out of the journal: what the steps around it found is asked through `on_start_engine`.
  void StartEngine(const std::string& profile_folder, bool private_mode) override {
    engines_started.push_back(profile_folder + (private_mode ? " private" : ""));
    if (on_start_engine) on_start_engine();
  }

  std::unique_ptr<MainWindowView> CreateMainWindow(const std::string& style_name,
                                                   const std::string& engine_loader_path) override {
    ++main_windows_created;
    main_window_style = style_name;
    main_window_engine_loader = engine_loader_path;
    Note("main window created");
    auto window = std::make_unique<FakeMainWindow>();
    window->journal = [this](const std::string& event) { Note(event); };
    main_window = window.get();
    return window;
  }

  // Runs the test's part, then ends as QuitSoon would have it.
  void RunMessageLoop() override {
    Note("message loop");
    if (while_running) while_running();
  }
  void QuitSoon() override { Note("quit"); }

  std::unique_ptr<UiTimer> StartTimer(std::chrono::milliseconds interval,
                                      std::function<bool()> on_tick) override {
    auto timer = std::make_shared<Timer>(Timer{interval, std::move(on_tick), true});
    timers_.push_back(timer);
    return std::make_unique<TimerHandle>(timer);
  }
  // One tick of every running timer; a tick that returns false stops its timer.
  void TickTimers() {
    for (const auto& timer : std::vector<std::shared_ptr<Timer>>(timers_)) {
      if (timer->running && !timer->on_tick()) timer->running = false;
    }
  }
  int RunningTimers() const {
    int running = 0;
    for (const auto& timer : timers_) running += timer->running ? 1 : 0;
    return running;
  }

  std::unique_ptr<TrayIcon> CreateTrayIcon(
      std::int32_t, std::function<void(TrayMenuCommand)> on_command) override {
    tray_command = std::move(on_command);
    return std::make_unique<FakeTrayIcon>(*this);
  }

  std::unique_ptr<HotKeyRegistrar> CreateHotKeyRegistrar(HotKeyPressed on_pressed) override {
    hot_key_pressed = std::move(on_pressed);
    return std::make_unique<FakeHotKeyRegistrar>(*this);
  }

  std::string AskExitPasswordText(const ExitPasswordDescription&) override {
    Note("exit password dialog");
    return typed_password;
  }
  void ShowAboutBox(const AboutBoxDescription&) override { Note("about box"); }
  std::uint8_t AskClearBrowsingData(const ClearDataDescription&) override {
    Note("clear data dialog");
    return 0;
  }
  std::unique_ptr<SplashWindow> ShowSplash(const SplashDescription&) override {
    Note("splash shown");
    return std::make_unique<FakeSplash>(*this);
  }

  void RunOnUiThread(std::function<void()> handler) override {
    posted.push_back(std::move(handler));
  }
  void ShowWhatsNew(const WhatsNewDescription&) override { Note("what's new"); }
  std::unique_ptr<UpdateProgressWindow> ShowUpdateProgress(const UpdateProgressDescription&,
                                                           std::function<void()>) override {
    Note("update progress");
    return std::make_unique<FakeProgress>();
  }

  // What the test sets.
  std::function<void()> while_running;  // the message loop's work
  bool answer_yes = false;
  std::vector<MessageKind> message_kinds;  // of every ShowMessage, in order
  std::string typed_password;

  // What the session did.
  std::uint32_t application_window = 0;
  int main_windows_created = 0;
  std::vector<std::string> engines_started;
  std::function<void()> on_start_engine;
  std::string main_window_style;
  std::string main_window_engine_loader;
  FakeMainWindow* main_window = nullptr;  // valid while the session keeps it
  std::function<void(TrayMenuCommand)> tray_command;
  HotKeyPressed hot_key_pressed;
  int splash_closes = 0;
  std::vector<std::function<void()>> posted;

 private:
  struct Timer {
    std::chrono::milliseconds interval;
    std::function<bool()> on_tick;
    bool running;
  };
  class TimerHandle final : public UiTimer {
   public:
    explicit TimerHandle(std::shared_ptr<Timer> timer) : timer_(std::move(timer)) {}
    ~TimerHandle() override { timer_->running = false; }
    TimerHandle(const TimerHandle&) = delete;
    TimerHandle& operator=(const TimerHandle&) = delete;

   private:
    std::shared_ptr<Timer> timer_;
  };
  class FakeTrayIcon final : public TrayIcon {
   public:
    explicit FakeTrayIcon(FakeDesktopToolkit& toolkit) : toolkit_(toolkit) {}
    void SetVisible(bool visible) override {
      toolkit_.Note(visible ? "tray icon shown" : "tray icon hidden");
    }

   private:
    FakeDesktopToolkit& toolkit_;
  };
  class FakeHotKeyRegistrar final : public HotKeyRegistrar {
   public:
    explicit FakeHotKeyRegistrar(FakeDesktopToolkit& toolkit) : toolkit_(toolkit) {}
    bool RegisterHotKey(std::uint16_t, std::uint32_t, std::uint32_t) override {
      toolkit_.Note("hotkey registered");
      return true;
    }
    bool UnregisterHotKey(std::uint16_t) override {
      toolkit_.Note("hotkey unregistered");
      return true;
    }

   private:
    FakeDesktopToolkit& toolkit_;
  };
  class FakeSplash final : public SplashWindow {
   public:
    explicit FakeSplash(FakeDesktopToolkit& toolkit) : toolkit_(toolkit) {}
    void Close() override {
      ++toolkit_.splash_closes;
      toolkit_.Note("splash closed");
    }

   private:
    FakeDesktopToolkit& toolkit_;
  };
  class FakeProgress final : public UpdateProgressWindow {
   public:
    void SetProgress(std::uint64_t, std::uint64_t) override {}
  };

  void Note(const std::string& event) { journal_.push_back(event); }

  FakeDesktop& desktop_;
  Journal& journal_;
  std::vector<std::shared_ptr<Timer>> timers_;
};

}  // namespace velumbra::testing
