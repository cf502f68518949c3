#include "toolkit/win32/desktop_toolkit_win32.h"

#include <windows.h>
#undef AddAtom  // the atom table's method, not the system's macro
// After windows.h, which the common controls' header needs first.
#include <commctrl.h>

#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>

#include "browser/engine_folder.h"
#include "platform/process_env.h"
#include "platform/win_text.h"
#include "toolkit/win32/dialogs_win32.h"
#include "toolkit/win32/hotkeys_win32.h"
#include "toolkit/win32/main_window_win32.h"
#include "toolkit/win32/tray_icon_win32.h"
#include "toolkit/win32/web_view_win32.h"
#include "toolkit/win32/win32_frame_rules.h"
#include "toolkit/win32/window_base_win32.h"

namespace velumbra {

namespace {

// The class of the hidden application window, by which other instances recognise it.
constexpr const wchar_t* kApplicationWindowClass = L"TApplication";
constexpr UINT kQuitMessage = WM_APP + 20;

UINT IconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::Warning:
      return MB_ICONWARNING;
    case MessageKind::Error:
      return MB_ICONERROR;
    case MessageKind::Question:
      return MB_ICONQUESTION;
    case MessageKind::Plain:
      return 0;
    case MessageKind::Information:
      break;
  }
  return MB_ICONINFORMATION;
}

// Window handles are 32-bit values, sign-extended on 64-bit Windows.
HWND WindowOfHandle(std::uint32_t handle) {
  return reinterpret_cast<HWND>(static_cast<LONG_PTR>(static_cast<std::int32_t>(handle)));
}
std::uint32_t HandleOfWindow(HWND window) {
  return static_cast<std::uint32_t>(reinterpret_cast<UINT_PTR>(window));
}

bool IsApplicationWindow(HWND window) {
  wchar_t class_name[64] = {};
  return ::IsWindow(window) && ::GetClassNameW(window, class_name, 64) > 0 &&
         lstrcmpW(class_name, kApplicationWindowClass) == 0;
}

// The hidden top-level window that owns the main window and carries the taskbar button. A
// later instance restores it with SC_RESTORE; its timers drive the UI timers.
class ApplicationWindow final : private Win32Window {
 public:
  ApplicationWindow(const std::wstring& title, std::function<void()> on_activate_request)
      : on_activate_request_(std::move(on_activate_request)) {
    RegisterWindowClass(kApplicationWindowClass);
    const int left = ::GetSystemMetrics(SM_CXSCREEN) / 2;
    const int top = ::GetSystemMetrics(SM_CYSCREEN) / 2;
    Create(kApplicationWindowClass, WS_EX_APPWINDOW,
           WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS, title, nullptr,
           left, top, 0, 0);
  }

  HWND handle() const { return hwnd(); }

  UINT_PTR AddTimer(unsigned interval_ms, std::function<bool()> on_tick) {
    const UINT_PTR id = next_timer_id_++;
    timers_[id] = std::move(on_tick);
    ::SetTimer(hwnd(), id, interval_ms, nullptr);
    return id;
  }

  void RemoveTimer(UINT_PTR id) {
    if (hwnd() != nullptr) ::KillTimer(hwnd(), id);
    timers_.erase(id);
  }

 private:
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    switch (message) {
      case WM_TIMER: {
        const auto found = timers_.find(wparam);
        if (found == timers_.end()) return 0;
        // The tick may stop its own timer; keep the function alive while it runs.
        const std::function<bool()> tick = found->second;
        if (!tick()) RemoveTimer(wparam);
        return 0;
      }
      case WM_SYSCOMMAND:
        if ((wparam & 0xFFF0) == SC_RESTORE) {
          const LRESULT result = Win32Window::HandleMessage(message, wparam, lparam);
          if (on_activate_request_) on_activate_request_();
          return result;
        }
        break;
      case WM_CLOSE:  // the taskbar button's Close goes to the main window's close path
        if (HWND main_window = ::GetWindow(hwnd(), GW_ENABLEDPOPUP)) {
          ::PostMessageW(main_window, WM_CLOSE, 0, 0);
        }
        return 0;
      default:
        break;
    }
    return Win32Window::HandleMessage(message, wparam, lparam);
  }

  std::function<void()> on_activate_request_;
  std::map<UINT_PTR, std::function<bool()>> timers_;
  UINT_PTR next_timer_id_ = 1;
};

class Win32UiTimer final : public UiTimer {
 public:
  Win32UiTimer(ApplicationWindow& window, UINT_PTR id) : window_(window), id_(id) {}
  ~Win32UiTimer() override { window_.RemoveTimer(id_); }
  Win32UiTimer(const Win32UiTimer&) = delete;
  Win32UiTimer& operator=(const Win32UiTimer&) = delete;

 private:
  ApplicationWindow& window_;
  UINT_PTR id_;
};

class Win32DesktopToolkit final : public DesktopToolkit, public InstanceWindows {
 public:
  Win32DesktopToolkit() {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_STANDARD_CLASSES | ICC_TAB_CLASSES |
                                                        ICC_PROGRESS_CLASS | ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
  }

  // The platform's default title: the executable's file name before its first ".".
  std::string ApplicationName() override {
    return ApplicationWindowTitle(FileNameOfPath(platform::ExecutablePath()));
  }

  void ShowMessage(MessageKind kind, const std::string& text, const std::string& caption) override {
    ::MessageBoxW(DialogOwner(), platform::Utf8ToWide(text).c_str(),
                  platform::Utf8ToWide(caption).c_str(), IconOf(kind) | MB_OK);
  }

  bool AskYesNo(MessageKind icon, const std::string& text, const std::string& caption,
                bool default_no) override {
    const UINT default_button = default_no ? MB_DEFBUTTON2 : MB_DEFBUTTON1;
    return ::MessageBoxW(DialogOwner(), platform::Utf8ToWide(text).c_str(),
                         platform::Utf8ToWide(caption).c_str(),
                         IconOf(icon) | MB_YESNO | default_button) == IDYES;
  }

  void Beep(int frequency_hz, int duration_ms) override {
    ::Beep(static_cast<DWORD>(frequency_hz), static_cast<DWORD>(duration_ms));
  }

  std::uint32_t CreateApplicationWindow(std::function<void()> on_activate_request) override {
    application_window_ = std::make_unique<ApplicationWindow>(
        platform::Utf8ToWide(ApplicationName()), std::move(on_activate_request));
    return HandleOfWindow(application_window_->handle());
  }

  InstanceWindows& OtherInstances() override { return *this; }

  // A handle left by an instance that has ended may name nothing, or another program's
  // window: only a shell's application window counts.
  bool IsLiveApplicationWindow(std::uint32_t window) override {
    return IsApplicationWindow(WindowOfHandle(window));
  }

  // SC_RESTORE to the other application window, then its last active pop-up (its main
  // window) to the front when it is visible and enabled.
  void RestoreAndRaise(std::uint32_t window) override {
    HWND application = WindowOfHandle(window);
    ::SendMessageW(application, WM_SYSCOMMAND, SC_RESTORE, 0);
    HWND popup = ::GetLastActivePopup(application);
    if (popup != nullptr && popup != application && ::IsWindowVisible(popup) &&
        ::IsWindowEnabled(popup)) {
      ::SetForegroundWindow(popup);
    }
  }

  std::unique_ptr<MainWindowView> CreateMainWindow(const std::string& style_name,
                                                   const std::string& engine_loader_path) override {
    if (!application_window_) CreateApplicationWindow({});
    auto view = CreateWin32MainWindow(application_window_->handle(), style_name,
                                      BrowserEngine(engine_loader_path), [this] { RunUiTasks(); });
    main_window_ = Win32MainWindowHandle(*view);
    engine_loader_path_ = engine_loader_path;
    return view;
  }

  // The single browser's environment is made, through the loader its window uses and with
  // the shared folder access it asks for, while the content and the server are made ready;
  // its control takes it over. Private mode is the controller's option, not the environment's.
  void StartEngine(const std::string& profile_folder, bool /*private_mode*/) override {
    if (engine_loader_path_.empty()) return;
    StartWebView2EnvironmentEarly(BrowserEngine(engine_loader_path_), profile_folder, false);
  }

  // The engine through the loader in the main browser's engine folder, where the session
  // writes it before the first activation. An error from an engine callback gets the
  // program's error box once the callback has returned.
  WebView2Engine BrowserEngine(const std::string& engine_loader_path) {
    WebView2Engine engine = LoaderEngine(engine_loader_path);
    engine.report_error = [this](const std::string& text) {
      RunOnUiThread([this, text] { ShowMessage(MessageKind::Error, text, ApplicationName()); });
    };
    return engine;
  }

  void RunMessageLoop() override {
    quit_requested_ = false;
    MSG message{};
    while (!quit_requested_ && ::GetMessageW(&message, nullptr, 0, 0) > 0) {
      ::TranslateMessage(&message);
      ::DispatchMessageW(&message);
    }
  }

  // The flag ends the outer loop only: a modal loop running now finishes first. The posted
  // message wakes the loop up.
  void QuitSoon() override {
    quit_requested_ = true;
    ::PostThreadMessageW(::GetCurrentThreadId(), kQuitMessage, 0, 0);
  }

  std::unique_ptr<UiTimer> StartTimer(std::chrono::milliseconds interval,
                                      std::function<bool()> on_tick) override {
    if (!application_window_) CreateApplicationWindow({});
    const UINT_PTR id =
        application_window_->AddTimer(static_cast<unsigned>(interval.count()), std::move(on_tick));
    return std::make_unique<Win32UiTimer>(*application_window_, id);
  }

  std::unique_ptr<TrayIcon> CreateTrayIcon(
      std::int32_t language_id, std::function<void(TrayMenuCommand)> on_command) override {
    return CreateWin32TrayIcon(ApplicationName(), language_id, std::move(on_command));
  }

  std::unique_ptr<HotKeyRegistrar> CreateHotKeyRegistrar(HotKeyPressed on_pressed) override {
    return CreateWin32HotKeyRegistrar(std::move(on_pressed));
  }

  HotKeyAtoms* SystemHotKeyAtoms() override { return &global_atoms_; }

  std::string AskExitPasswordText(const ExitPasswordDescription& dialog) override {
    return RunExitPasswordDialog(DialogOwner(), dialog);
  }

  void ShowAboutBox(const AboutBoxDescription& dialog) override {
    RunAboutBox(DialogOwner(), dialog);
  }

  std::uint8_t AskClearBrowsingData(const ClearDataDescription& dialog) override {
    return RunClearBrowsingDataDialog(DialogOwner(), dialog);
  }

  std::unique_ptr<SplashWindow> ShowSplash(const SplashDescription& splash) override {
    return ShowWin32Splash(DialogOwner(), splash);
  }

  // The task waits in the queue; the new-version message (1030) wakes the main window to run
  // what is queued. A message that cannot be posted (no main window) leaves the task for the
  // next one.
  void RunOnUiThread(std::function<void()> task) override {
    {
      const std::lock_guard lock(ui_tasks_mutex_);
      ui_tasks_.push_back(std::move(task));
    }
    ::PostMessageW(main_window_, kNewVersionMessage, 0, 0);
  }

  void ShowWhatsNew(const WhatsNewDescription& dialog) override {
    RunWhatsNewDialog(DialogOwner(), dialog);
  }

  std::unique_ptr<UpdateProgressWindow> ShowUpdateProgress(
      const UpdateProgressDescription& window, std::function<void()> on_cancel) override {
    return ShowWin32UpdateProgress(DialogOwner(), window, std::move(on_cancel));
  }

 private:
  HWND DialogOwner() const {
    HWND main_window = main_window_;
    return ::IsWindow(main_window) ? main_window : nullptr;
  }

  // One at a time, taken out before it runs: a task that shows a modal window lets the next
  // message run the ones behind it.
  void RunUiTasks() {
    while (true) {
      std::function<void()> task;
      {
        const std::lock_guard lock(ui_tasks_mutex_);
        if (ui_tasks_.empty()) return;
        task = std::move(ui_tasks_.front());
        ui_tasks_.pop_front();
      }
      task();
    }
  }

  std::unique_ptr<ApplicationWindow> application_window_;
  // Set on the UI thread, read by the threads that post message 1030.
  std::atomic<HWND> main_window_ = nullptr;
  std::string engine_loader_path_;  // the main window's browsers'
  std::mutex ui_tasks_mutex_;
  std::deque<std::function<void()>> ui_tasks_;
  Win32GlobalAtoms global_atoms_;
  bool quit_requested_ = false;
};

}  // namespace

std::unique_ptr<DesktopToolkit> CreateWin32DesktopToolkit() {
  return std::make_unique<Win32DesktopToolkit>();
}

}  // namespace velumbra
