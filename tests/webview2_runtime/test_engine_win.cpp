// The engine library of the test runtime, started by the loader as an installed runtime's
// engine would be. It plays the engine's side of every interface the shell uses: the
// environment, the controller, the web view with its settings, profile and context menu. It
// loads pages from the shell's own server over a plain socket, raises the engine's events through
// the calling thread's message loop, and writes everything it is asked into a journal the
// tests read back. The tests drive what a user or a page would do through commands.
#include <windows.h>

#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "browser/webview2_callback_win.h"
#include "browser/webview2_interfaces_win.h"
#include "tests/unit/webview2_unimplemented_win.h"
#include "tests/webview2_runtime/page_fetch_win.h"
#include "tests/webview2_runtime/page_script_errors_win.h"

namespace velumbra::test_engine {
namespace {

namespace wv = velumbra::webview2;
using wv::ComPtr;
using wv::testing::Unimplemented;

// ---- journal ------------------------------------------------------------------------------

std::mutex journal_lock;
// Holds every line noted in this process, for TestEngineJournal. Anyone touching it holds
// journal_lock.
std::string& Journal() {
  static std::string journal;
  return journal;
}

// One line of what happened. With VELUMBRA_TEST_ENGINE_JOURNAL set, also appended to that
// file, for tests that watch a shell from outside.
void Note(const std::string& line) {
  // The lock covers both the in-memory journal and the file append. TestEngineJournal takes the
  // same lock, so it never copies a half-written line.
  std::lock_guard<std::mutex> guard(journal_lock);
  Journal() += line + "\n";
  wchar_t path[MAX_PATH];
  // The variable is read again on every line, so a test may set it after the engine has started.
  // The file is opened in append mode for each line and closed at once, so an outside reader sees
  // every line as soon as it is written.
  if (::GetEnvironmentVariableW(L"VELUMBRA_TEST_ENGINE_JOURNAL", path, MAX_PATH) > 0) {
    if (FILE* file = _wfopen(path, L"ab")) {
      std::fputs((line + "\n").c_str(), file);
      std::fclose(file);
    }
  }
}

// The first call measures the converted text, including its terminator, so the string is one
// shorter than that size. A null, empty or failing input gives an empty string.
std::string Utf8(const wchar_t* text) {
  if (text == nullptr) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
  if (size > 1) ::WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
  return result;
}

std::wstring Wide(const std::string& text) {
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
  std::wstring result(static_cast<std::size_t>(size > 0 ? size - 1 : 0), L'\0');
  if (size > 1) ::MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, result.data(), size);
  return result;
}

// Hands the text out as a wide string allocated with CoTaskMemAlloc, terminator included. The
// caller frees it with CoTaskMemFree, as COM string out-parameters require.
HRESULT CopyOut(const std::string& text, LPWSTR* value) {
  if (value == nullptr) return E_POINTER;
  const std::wstring wide = Wide(text);
  *value = static_cast<LPWSTR>(::CoTaskMemAlloc((wide.size() + 1) * sizeof(wchar_t)));
  if (*value == nullptr) return E_OUTOFMEMORY;
  std::copy(wide.c_str(), wide.c_str() + wide.size() + 1, *value);
  return S_OK;
}

// ---- the rules the runtime enforces -------------------------------------------------------

// A rule broken that the real runtime answers with a crash or a hang: said in the journal,
// then the process ends as abruptly.
[[noreturn]] void Fail(const std::string& what) {
  // The reason is journaled before the process ends, so a test reading the journal or the file
  // sees it. Exit code 3 marks this end. abort follows only so that the function can be noreturn.
  Note("Failure: " + what);
  ::TerminateProcess(::GetCurrentProcess(), 3);
  std::abort();
}

// The controllers whose event handlers run now, innermost last (null: a completion handler).
std::vector<const void*>& Raising() {
  // Works as a stack that InsideHandler pushes and pops. Nested raises leave several entries, and
  // work run from the message loop shows as a null entry.
  static std::vector<const void*> raising;
  return raising;
}

// Marks the time an engine handler runs.
class InsideHandler {
 public:
  // Used as a scoped guard around each raise. Guards pop in the reverse of their order, so the
  // stack stays balanced when they nest.
  explicit InsideHandler(const void* owner) { Raising().push_back(owner); }
  ~InsideHandler() { Raising().pop_back(); }
  InsideHandler(const InsideHandler&) = delete;
  InsideHandler& operator=(const InsideHandler&) = delete;
};

// Any level of the stack counts, not only the innermost one. A controller closed from inside a
// nested raise of its own handlers is therefore still caught.
bool IsRaising(const void* owner) {
  const auto& raising = Raising();
  return std::find(raising.begin(), raising.end(), owner) != raising.end();
}

// This is 0 until the first environment request. No caller's thread id matches 0, so CheckCaller
// refuses every call made before that request.
DWORD engine_thread = 0;  // the thread that made the first environment

// The engine's objects answer only their own thread, inside a single-threaded apartment.
HRESULT CheckCaller(const std::string& what) {
  // The type starts as MTA, so a failed CoGetApartmentType counts as a call outside an STA. Both
  // conditions must hold. When both fail, the note names the missing STA.
  APTTYPE type = APTTYPE_MTA;
  APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
  const bool single_threaded = SUCCEEDED(::CoGetApartmentType(&type, &qualifier)) &&
                               (type == APTTYPE_STA || type == APTTYPE_MAINSTA);
  if (::GetCurrentThreadId() == engine_thread && single_threaded) return S_OK;
  Note("Refused: " + what + (single_threaded ? " from another thread" : " outside an STA"));
  // This is the COM error for a call made on the wrong thread.
  return RPC_E_WRONG_THREAD;
}

// ---- the engine's callbacks arrive through the creating thread's message loop ------------

constexpr UINT kRunMessage = WM_APP + 0x2A;
// Timer for the 100 ms poll of the command file. Exit timers start at 100, so the two kinds of
// timer never share an id.
constexpr UINT_PTR kCommandTimer = 1;
// Timers from this one on end a browser process whose last controller has closed.
constexpr UINT_PTR kFirstExitTimer = 100;
void ReadCommandFile();
void BrowserProcessExitTimer(UINT_PTR timer);
// The message-only window that RunSoon posts to and on which all timers fire. EnsureMessageWindow
// creates it once.
HWND message_window = nullptr;

LRESULT CALLBACK MessageWindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  // Posted work that arrives while a handler runs was pumped by a loop inside that handler.
  if ((message == kRunMessage || message == WM_TIMER) && !Raising().empty()) {
    Fail("a message loop ran inside an engine event handler (a modal window or a wait)");
  }
  if (message == kRunMessage) {
    // Takes back ownership of the function that RunSoon allocated, so it is deleted when this
    // branch returns.
    std::unique_ptr<std::function<void()>> work(reinterpret_cast<std::function<void()>*>(l));
    // Posted work runs with a null entry on the raising stack. Any message loop pumped inside that
    // work would hit the check above and end the process.
    const InsideHandler inside(nullptr);
    (*work)();
    return 0;
  }
  if (message == WM_TIMER && w == kCommandTimer) {
    ReadCommandFile();
    return 0;
  }
  // Exit timers fire once: the timer is killed before its process is handled, and
  // BrowserProcessExitTimer also drops its map entry.
  if (message == WM_TIMER && w >= kFirstExitTimer) {
    ::KillTimer(window, w);
    BrowserProcessExitTimer(w);
    return 0;
  }
  return ::DefWindowProcW(window, message, w, l);
}

// This library's own module: each installed copy registers a window class of its own.
HINSTANCE OwnModule() {
  // Finds the module that holds the window procedure without taking a reference, so there is
  // nothing to release afterwards.
  HMODULE module = nullptr;
  ::GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&MessageWindowProcedure), &module);
  return module;
}

// Called on every environment request but does its work only on the first. If the class is already
// registered, RegisterClassW fails and the window is still created by the class name.
void EnsureMessageWindow() {
  if (message_window != nullptr) return;
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = MessageWindowProcedure;
  window_class.hInstance = OwnModule();
  window_class.lpszClassName = L"VelumbraTestEngineMessages";
  ::RegisterClassW(&window_class);
  // HWND_MESSAGE makes a window that is never shown and only receives posted messages and timers.
  message_window = ::CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0,
                                     HWND_MESSAGE, nullptr, window_class.hInstance, nullptr);
  // A test outside this process gives its commands through a file it appends lines to. Only
  // the first copy of the engine loaded reads them (a runtime update loads a second one).
  wchar_t commands[MAX_PATH];
  // A size query that returns 0 means the variable is not set. The first copy to start polling
  // sets VELUMBRA_TEST_ENGINE_READER in the process environment, and every later copy sees it and
  // leaves the command file to the first.
  if (::GetEnvironmentVariableW(L"VELUMBRA_TEST_ENGINE_COMMANDS", commands, MAX_PATH) > 0 &&
      ::GetEnvironmentVariableW(L"VELUMBRA_TEST_ENGINE_READER", nullptr, 0) == 0) {
    ::SetEnvironmentVariableW(L"VELUMBRA_TEST_ENGINE_READER", L"1");
    ::SetTimer(message_window, kCommandTimer, 100, nullptr);
  }
}

// Runs `work` later on the engine's thread, from its message loop.
void RunSoon(std::function<void()> work) {
  ::PostMessageW(message_window, kRunMessage, 0,
                 reinterpret_cast<LPARAM>(new std::function<void()>(std::move(work))));
}

// ---- browser processes: one per profile folder ---------------------------------------------
//
// As the real runtime runs them: the first environment on a folder starts its browser process
// with the environment's options and runtime version; later ones with the same share it,
// others fail with ERROR_INVALID_STATE while it lives, also from another process (the
// folder's lock file says which runtime holds it). The process holds that file open without
// delete sharing, so the profile cannot be deleted, until some time after its last controller
// closed; then it ends and its environments raise BrowserProcessExited.

class TestEnvironment;
class TestController;

// One record per profile folder, shared by the environments joined to it. Environments and
// controllers add raw pointers to themselves here and remove them when they go. The signature has
// the form 'version=V exclusive=E' and must match before a later environment may join. The lock
// handle keeps the folder's lock file open, and ended is set once, by EndBrowserProcess.
struct BrowserProcess {
  std::wstring folder;
  std::string signature;
  HANDLE lock = INVALID_HANDLE_VALUE;
  std::vector<TestEnvironment*> environments;
  std::vector<TestController*> controllers;
  bool ended = false;
};

// Delay between the last controller closing and the process ending. A controller created during
// the delay keeps the process alive, because the timer then finds the list non-empty.
constexpr DWORD kBrowserProcessExitDelayMs = 1500;

// Live processes keyed by their folder exactly as written. The same folder with other letter case
// or a trailing backslash is a different key.
std::map<std::wstring, std::shared_ptr<BrowserProcess>>& BrowserProcesses() {
  static std::map<std::wstring, std::shared_ptr<BrowserProcess>> processes;
  return processes;
}

// The pointers are weak, so a pending timer neither keeps a process alive nor acts on one that has
// been freed.
std::map<UINT_PTR, std::weak_ptr<BrowserProcess>>& ExitTimers() {
  static std::map<UINT_PTR, std::weak_ptr<BrowserProcess>> timers;
  return timers;
}

// The runtime version this copy of the engine belongs to: its folder's name in the runtime's
// layout VERSION\EBWebView\x64.
std::string OwnVersion() {
  // Drops up to three trailing path components (the file name, x64 and EBWebView) and returns the
  // component before them. Example: C:\rt\V\EBWebView\x64\e.dll gives V.
  wchar_t path[MAX_PATH];
  HMODULE module = nullptr;
  ::GetModuleHandleExW(
      GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
      reinterpret_cast<LPCWSTR>(&OwnVersion), &module);
  ::GetModuleFileNameW(module, path, MAX_PATH);
  std::wstring text = path;
  for (int up = 0; up < 3 && text.rfind(L'\\') != std::wstring::npos; ++up) {
    text.erase(text.rfind(L'\\'));
  }
  const auto last = text.rfind(L'\\');
  return Utf8((last == std::wstring::npos ? text : text.substr(last + 1)).c_str());
}

// Rewinds first, because the same handle may have been read before, then reads to the end of the
// file.
std::string ReadLock(HANDLE lock) {
  std::string text;
  char buffer[256];
  DWORD read = 0;
  ::SetFilePointer(lock, 0, nullptr, FILE_BEGIN);
  while (::ReadFile(lock, buffer, sizeof(buffer), &read, nullptr) && read > 0)
    text.append(buffer, read);
  return text;
}

// Holds the folder's lock file for a browser process with `signature`: S_OK, or the error of
// a folder held by a browser process of another signature.
HRESULT HoldLock(const std::wstring& folder, const std::string& signature, HANDLE& held) {
  // First opens the lock file with no sharing at all. Success means nobody holds it, so the file
  // is truncated, this signature is written and the handle is closed. A sharing violation leaves
  // the current holder's signature in place. Either way, the file is then opened again with read
  // and write sharing and kept open. Its content must equal the signature, or the folder belongs
  // to a process of another version or access option and ERROR_INVALID_STATE is returned.
  const std::wstring profile = folder + L"\\EBWebView";
  ::CreateDirectoryW(folder.c_str(), nullptr);
  ::CreateDirectoryW(profile.c_str(), nullptr);
  const std::wstring path = profile + L"\\lockfile";
  HANDLE alone = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                               0, nullptr);
  if (alone != INVALID_HANDLE_VALUE) {  // nobody holds it: this process's browser starts
    DWORD written = 0;
    ::SetEndOfFile(alone);
    ::WriteFile(alone, signature.data(), static_cast<DWORD>(signature.size()), &written, nullptr);
    ::CloseHandle(alone);
  } else if (::GetLastError() != ERROR_SHARING_VIOLATION) {
    return HRESULT_FROM_WIN32(::GetLastError());
  }
  // This handle stays open while the process lives. EndBrowserProcess closes it.
  held = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  if (held == INVALID_HANDLE_VALUE) return HRESULT_FROM_WIN32(::GetLastError());
  if (ReadLock(held) != signature) {
    ::CloseHandle(held);
    held = INVALID_HANDLE_VALUE;
    return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
  }
  return S_OK;
}

// A folder already known to this process is decided on the signature alone, without the lock file:
// a match shares the process, anything else fails. A new folder goes through HoldLock and is
// recorded only if that succeeds.
HRESULT JoinBrowserProcess(const std::wstring& folder, const std::string& signature,
                           std::shared_ptr<BrowserProcess>& joined) {
  auto& processes = BrowserProcesses();
  if (const auto found = processes.find(folder); found != processes.end()) {
    if (found->second->signature != signature) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    joined = found->second;
    return S_OK;
  }
  auto process = std::make_shared<BrowserProcess>();
  process->folder = folder;
  process->signature = signature;
  const HRESULT held = HoldLock(folder, signature, process->lock);
  if (FAILED(held)) return held;
  Note("BrowserProcessStarted folder=" + Utf8(folder.c_str()) + " " + signature);
  processes[folder] = process;
  joined = process;
  return S_OK;
}

void EndBrowserProcess(const std::shared_ptr<BrowserProcess>& process, bool failed);

// The last controller has closed: the process ends a little later unless another comes.
void ScheduleBrowserProcessExit(const std::shared_ptr<BrowserProcess>& process) {
  // Each schedule takes a fresh id from 100 upward. SetTimer with an id already in use would
  // replace that timer, so exits of different processes never cancel one another.
  static UINT_PTR next_timer = kFirstExitTimer;
  const UINT_PTR timer = next_timer++;
  ExitTimers()[timer] = process;
  ::SetTimer(message_window, timer, kBrowserProcessExitDelayMs, nullptr);
}

// Ends the process only if it still exists, has not ended and has no controllers. A controller
// created during the delay cancels the exit without the timer being killed.
void BrowserProcessExitTimer(UINT_PTR timer) {
  const auto found = ExitTimers().find(timer);
  if (found == ExitTimers().end()) return;
  const auto process = found->second.lock();
  ExitTimers().erase(found);
  if (process && !process->ended && process->controllers.empty()) {
    EndBrowserProcess(process, false);
  }
}

// ---- settings, profile, options -----------------------------------------------------------

class TestSettings final : public Unimplemented<wv::ICoreWebView2Settings6> {
 public:
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL v) override {
    return Put("IsStatusBarEnabled", v);
  }
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL v) override {
    return Put("IsZoomControlEnabled", v);
  }
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR v) override {
    Note("Settings.UserAgent=" + Utf8(v));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_IsPasswordAutosaveEnabled(BOOL v) override {
    return Put("IsPasswordAutosaveEnabled", v);
  }
  HRESULT STDMETHODCALLTYPE put_IsGeneralAutofillEnabled(BOOL v) override {
    return Put("IsGeneralAutofillEnabled", v);
  }
  HRESULT STDMETHODCALLTYPE put_IsPinchZoomEnabled(BOOL v) override {
    return Put("IsPinchZoomEnabled", v);
  }
  HRESULT STDMETHODCALLTYPE put_IsSwipeNavigationEnabled(BOOL v) override {
    return Put("IsSwipeNavigationEnabled", v);
  }
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL v) override {
    dev_tools_enabled = v;
    Note("AreDevToolsEnabled=" + std::to_string(v));
    return S_OK;
  }
  // Starts as TRUE, so the developer-tools keys work until the host turns them off.
  // ActOnUnhandledKey reads it through DevToolsEnabled.
  BOOL dev_tools_enabled = TRUE;

 private:
  // Each setting other than the user agent and the developer tools is only journaled and accepted.
  static HRESULT Put(const char* name, BOOL value) {
    Note(std::string("Settings.") + name + "=" + std::to_string(value));
    return S_OK;
  }
};

class TestProfile final : public Unimplemented<wv::ICoreWebView2Profile2> {
 public:
  HRESULT STDMETHODCALLTYPE
  ClearBrowsingData(wv::BrowsingDataKinds kinds,
                    wv::ICoreWebView2ClearBrowsingDataCompletedHandler* handler) override {
    Note("Profile.ClearBrowsingData=" + std::to_string(static_cast<int>(kinds)));
    // The completion never arrives before this call returns. It runs later from the message loop,
    // which holds its own reference to the handler until then.
    if (handler != nullptr) {
      auto kept = ComPtr<wv::ICoreWebView2ClearBrowsingDataCompletedHandler>::Share(handler);
      RunSoon([kept] { kept->Invoke(S_OK); });
    }
    return S_OK;
  }
};

// CreateCoreWebView2ControllerWithOptions reads in_private back through a static_cast.
class TestControllerOptions final : public Unimplemented<wv::ICoreWebView2ControllerOptions> {
 public:
  HRESULT STDMETHODCALLTYPE put_IsInPrivateModeEnabled(BOOL value) override {
    in_private = value;
    return S_OK;
  }
  BOOL in_private = FALSE;
};

// ---- context menu -------------------------------------------------------------------------

class TestMenuItem final : public Unimplemented<wv::ICoreWebView2ContextMenuItem> {
 public:
  // Every item is listed in Items() for its whole lifetime, so InsertValueAtIndex can tell this
  // engine's items from foreign ones before casting.
  TestMenuItem(std::string name, std::string label, wv::ContextMenuItemKind kind, bool icon)
      : name(std::move(name)), label(std::move(label)), kind(kind), has_icon(icon) {
    Items().insert(this);
  }
  ~TestMenuItem() override { Items().erase(this); }
  static std::set<TestMenuItem*>& Items() {
    static std::set<TestMenuItem*> items;
    return items;
  }

  HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* value) override { return CopyOut(name, value); }
  HRESULT STDMETHODCALLTYPE get_Kind(wv::ContextMenuItemKind* value) override {
    if (value == nullptr) return E_POINTER;
    *value = kind;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_CustomItemSelected(wv::ICoreWebView2CustomItemSelectedEventHandler* handler,
                         EventRegistrationToken* token) override {
    if (handler == nullptr || token == nullptr) return E_POINTER;
    selected.push_back(ComPtr<wv::ICoreWebView2CustomItemSelectedEventHandler>::Share(handler));
    // Tokens count the handlers added to this item: the first one gets 1.
    token->value = static_cast<INT64>(selected.size());
    return S_OK;
  }

  // How the journal shows the item.
  std::string Describe() const {
    // Engine items show as their name, and separators as '-'. Items made by the host are all named
    // 'custom' and show their label, with '[icon]' added when an icon stream was given:
    // 'custom:Open[icon]'.
    if (kind == wv::ContextMenuItemKind::Separator) return "-";
    if (name != "custom") return name;
    return "custom:" + label + (has_icon ? "[icon]" : "");
  }

  std::string name;
  std::string label;
  wv::ContextMenuItemKind kind;
  bool has_icon;
  // SelectMenuItem runs these in the order they were added. Nothing removes them.
  std::vector<ComPtr<wv::ICoreWebView2CustomItemSelectedEventHandler>> selected;
};

class TestMenuItems final : public Unimplemented<wv::ICoreWebView2ContextMenuItemCollection> {
 public:
  HRESULT STDMETHODCALLTYPE get_Count(UINT32* value) override {
    if (value == nullptr) return E_POINTER;
    *value = static_cast<UINT32>(items.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index,
                                            wv::ICoreWebView2ContextMenuItem** value) override {
    if (value == nullptr) return E_POINTER;
    // The item is handed out with a new reference that the caller releases.
    if (index >= items.size()) return E_INVALIDARG;
    *value = items[index].get();
    (*value)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveValueAtIndex(UINT32 index) override {
    if (index >= items.size()) return E_INVALIDARG;
    items.erase(items.begin() + index);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE InsertValueAtIndex(UINT32 index,
                                               wv::ICoreWebView2ContextMenuItem* value) override {
    // An index equal to the count appends the item at the end.
    if (index > items.size() || value == nullptr) return E_INVALIDARG;
    // Only items this engine made can go into its menus.
    auto* item = static_cast<TestMenuItem*>(value);
    // Membership is checked before the cast pointer is used in any other way, so a pointer not
    // made by this engine is refused.
    if (!TestMenuItem::Items().contains(item)) return E_INVALIDARG;
    items.insert(items.begin() + index, ComPtr<TestMenuItem>::Share(item));
    return S_OK;
  }
  std::vector<ComPtr<TestMenuItem>> items;
};

class TestMenuRequest final : public Unimplemented<wv::ICoreWebView2ContextMenuRequestedEventArgs> {
 public:
  // Gives out the same collection that ShowContextMenu reads after the handlers return, so their
  // insertions and removals decide which menu is shown.
  explicit TestMenuRequest(ComPtr<TestMenuItems> items) : items_(std::move(items)) {}
  HRESULT STDMETHODCALLTYPE
  get_MenuItems(wv::ICoreWebView2ContextMenuItemCollection** value) override {
    if (value == nullptr) return E_POINTER;
    *value = items_.get();
    (*value)->AddRef();
    return S_OK;
  }

 private:
  ComPtr<TestMenuItems> items_;
};

// The engine's own items for a page, and for an editable field.
const std::vector<std::string> kPageMenu = {"back",   "forward", "reload",
                                            "saveAs", "print",   "inspectElement"};
const std::vector<std::string> kEditableMenu = {
    "emoji",     "undo",          "redo", "cut", "copy", "paste", "pasteAndMatchStyle",
    "selectAll", "inspectElement"};

// ---- event arguments ----------------------------------------------------------------------

class TestDeferral final : public Unimplemented<wv::ICoreWebView2Deferral> {
 public:
  explicit TestDeferral(std::function<void()> on_complete) : on_complete_(std::move(on_complete)) {}
  // Runs the callback once. A second call finds it empty and fails with ERROR_INVALID_STATE. The
  // callback is moved out and cleared before it runs, so the deferral is already spent if the
  // callback calls Complete again.
  HRESULT STDMETHODCALLTYPE Complete() override {
    if (!on_complete_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    const auto complete = std::move(on_complete_);
    on_complete_ = nullptr;
    complete();
    return S_OK;
  }

 private:
  std::function<void()> on_complete_;
};

class TestWebView;
// Whether `new_window` may become the window `opener` opens; empty when it may.
std::string NewWindowRefusal(TestWebView* opener, wv::ICoreWebView2* new_window);

class TestNewWindowRequest final
    : public Unimplemented<wv::ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  TestNewWindowRequest(TestWebView* opener, std::string uri,
                       std::function<void(TestNewWindowRequest&)> on_answered)
      : opener_(opener), uri_(std::move(uri)), on_answered_(std::move(on_answered)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* value) override { return CopyOut(uri_, value); }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    // Once the request is answered its arguments are frozen, and both setters refuse changes.
    if (answered) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    handled = value;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* value) override {
    if (value == nullptr) return E_POINTER;
    *value = handled;
    return S_OK;
  }
  // As the engine requires: a web view of the opener's environment and profile that has never
  // navigated, set once, before the request is answered.
  HRESULT STDMETHODCALLTYPE put_NewWindow(wv::ICoreWebView2* value) override {
    // A second NewWindow is refused, even when it is the same view.
    if (answered || new_window) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    const std::string refusal = NewWindowRefusal(opener_, value);
    if (!refusal.empty()) {
      Note("NewWindow refused: " + refusal);
      return E_INVALIDARG;
    }
    new_window = ComPtr<wv::ICoreWebView2>::Share(value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NewWindow(wv::ICoreWebView2** value) override {
    if (value == nullptr) return E_POINTER;
    *value = new_window.get();
    if (*value != nullptr) (*value)->AddRef();
    return S_OK;
  }
  // The engine waits with its answer until the deferral completes.
  HRESULT STDMETHODCALLTYPE GetDeferral(wv::ICoreWebView2Deferral** value) override {
    if (value == nullptr) return E_POINTER;
    // A request allows one deferral and none after it has been answered.
    if (answered || deferred) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    deferred = true;
    // The deferral's callback holds a reference to the request, so the request lives until the
    // deferral completes, even if every handler has let go of it.
    auto self = ComPtr<TestNewWindowRequest>::Share(this);
    *value = new TestDeferral([self] { self->DeferralCompleted(); });
    return S_OK;
  }

  // The request is answered once its handlers have returned and a deferral taken has
  // completed.
  void DeferralCompleted() {
    deferral_completed_ = true;
    if (handlers_returned_) Finish();
  }
  // The request is answered by whichever of the two events comes last. Without a deferral it is
  // answered right here. With one, it waits for Complete, and a Complete that comes first waits
  // for this call.
  void HandlersReturned() {
    handlers_returned_ = true;
    if (!deferred || deferral_completed_) Finish();
  }

  BOOL handled = FALSE;
  bool deferred = false;
  bool answered = false;
  ComPtr<wv::ICoreWebView2> new_window;

 private:
  TestWebView* opener_;
  std::string uri_;
  std::function<void(TestNewWindowRequest&)> on_answered_;
  bool handlers_returned_ = false;
  bool deferral_completed_ = false;

  // answered makes the callback run at most once. It is moved out and cleared before it is called.
  void Finish() {
    if (answered) return;
    answered = true;
    const auto on_answered = std::move(on_answered_);
    on_answered_ = nullptr;
    if (on_answered) on_answered(*this);
  }
};

class TestKeyPress final : public Unimplemented<wv::ICoreWebView2AcceleratorKeyPressedEventArgs> {
 public:
  TestKeyPress(wv::KeyEventKind kind, UINT key, bool repeated)
      : kind_(kind), key_(key), repeated_(repeated) {}
  HRESULT STDMETHODCALLTYPE get_KeyEventKind(wv::KeyEventKind* value) override {
    if (value == nullptr) return E_POINTER;
    *value = kind_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* value) override {
    if (value == nullptr) return E_POINTER;
    *value = key_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(wv::PhysicalKeyStatus* value) override {
    if (value == nullptr) return E_POINTER;
    // Mirrors the bits of a real key message: a repeat count of 1 and the key's scan code, with no
    // extended key. The menu-key flag is set for system kinds. The was-down flag is set for a
    // release or a repeat, and the released flag for a release.
    const bool released =
        kind_ == wv::KeyEventKind::KeyUp || kind_ == wv::KeyEventKind::SystemKeyUp;
    const bool system =
        kind_ == wv::KeyEventKind::SystemKeyDown || kind_ == wv::KeyEventKind::SystemKeyUp;
    *value = {1,
              ::MapVirtualKeyW(key_, MAPVK_VK_TO_VSC),
              FALSE,
              system ? TRUE : FALSE,
              (released || repeated_) ? TRUE : FALSE,
              released ? TRUE : FALSE};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL value) override {
    handled = value;
    return S_OK;
  }
  // PressKey reads this after the handlers return. When it is still FALSE, the key goes on to
  // ActOnUnhandledKey.
  BOOL handled = FALSE;

 private:
  wv::KeyEventKind kind_;
  UINT key_;
  bool repeated_;
};

class TestProcessFailure final : public Unimplemented<wv::ICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit TestProcessFailure(wv::ProcessFailedKind kind) : kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(wv::ProcessFailedKind* value) override {
    if (value == nullptr) return E_POINTER;
    *value = kind_;
    return S_OK;
  }

 private:
  wv::ProcessFailedKind kind_;
};

class TestBrowserExit final : public Unimplemented<wv::ICoreWebView2BrowserProcessExitedEventArgs> {
 public:
  explicit TestBrowserExit(wv::BrowserProcessExitKind kind) : kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_BrowserProcessExitKind(wv::BrowserProcessExitKind* value) override {
    if (value == nullptr) return E_POINTER;
    *value = kind_;
    return S_OK;
  }
  // The engine runs inside the host's own process, so the browser process id reported is the
  // host's.
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) override {
    if (value == nullptr) return E_POINTER;
    *value = ::GetCurrentProcessId();
    return S_OK;
  }

 private:
  wv::BrowserProcessExitKind kind_;
};

// A DevTools protocol event: its parameter object as JSON.
class TestDevToolsEvent final
    : public Unimplemented<wv::ICoreWebView2DevToolsProtocolEventReceivedEventArgs> {
 public:
  explicit TestDevToolsEvent(std::string parameters) : parameters_(std::move(parameters)) {}
  HRESULT STDMETHODCALLTYPE get_ParameterObjectAsJson(LPWSTR* value) override {
    return CopyOut(parameters_, value);
  }

 private:
  std::string parameters_;
};

// Handlers added to one event, called in the order they came.
template <typename Handler>
class HandlerList {
 public:
  HRESULT Add(Handler* handler, EventRegistrationToken* token) {
    if (handler == nullptr || token == nullptr) return E_POINTER;
    // Tokens count from 1 within each list and are never reused, so removing one handler never
    // changes another handler's token.
    token->value = ++next_token_;
    handlers_[token->value] = ComPtr<Handler>::Share(handler);
    return S_OK;
  }
  // Removing a token that is unknown or already removed does nothing.
  void Remove(EventRegistrationToken token) { handlers_.erase(token.value); }
  template <typename... Arguments>
  void Raise(Arguments... arguments) {
    const auto handlers = handlers_;  // a handler may add or remove handlers
    // Handlers run in token order, which is the order in which they were added. A handler removed
    // by an earlier one during this raise still runs, because the copy keeps it.
    for (const auto& [token, handler] : handlers) handler->Invoke(arguments...);
  }
  bool empty() const { return handlers_.empty(); }
  std::size_t size() const { return handlers_.size(); }

 private:
  INT64 next_token_ = 0;
  std::map<INT64, ComPtr<Handler>> handlers_;
};

// ---- web view and controller --------------------------------------------------------------

TestWebView* current_web_view = nullptr;  // the newest, which the commands act on

// Plays the page side of a web view. It journals what the host sets, keeps the address and title,
// and raises its events from fetched pages and from test commands. Most methods the host calls go
// through CheckUse first. Load, RequestNewWindow, FailProcess, ShowContextMenu, SelectMenuItem and
// CallHostObject serve the engine's own commands and skip that check.
class TestWebView final : public Unimplemented<wv::ICoreWebView2_13> {
 public:
  // `environment` names the environment that made it, `in_private` its profile.
  TestWebView(const void* environment, BOOL in_private)
      : settings_(ComPtr<TestSettings>::Adopt(new TestSettings())),
        profile_(ComPtr<TestProfile>::Adopt(new TestProfile())),
        environment_(environment),
        in_private_(in_private) {
    // The newest view becomes the target of commands. Views() lets NewWindowRefusal recognise this
    // engine's views before it casts them.
    current_web_view = this;
    Views().insert(this);
  }
  ~TestWebView() override {
    Views().erase(this);
    // Destroying the current view leaves commands without a target, and RunCommand answers
    // E_UNEXPECTED until another view is made.
    if (current_web_view == this) current_web_view = nullptr;
  }
  static std::set<TestWebView*>& Views() {
    static std::set<TestWebView*> views;
    return views;
  }
  // These are read by NewWindowRefusal to judge a view offered as a new window.
  const void* environment() const { return environment_; }
  BOOL in_private() const { return in_private_; }
  bool navigated() const { return navigated_; }
  const std::string& source() const { return source_; }

  HRESULT STDMETHODCALLTYPE get_Settings(wv::ICoreWebView2Settings** value) override {
    if (const HRESULT refused = CheckUse("get_Settings"); FAILED(refused)) return refused;
    if (value == nullptr) return E_POINTER;
    *value = settings_.get();
    (*value)->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) override {
    if (const HRESULT refused = CheckUse("Source"); FAILED(refused)) return refused;
    return CopyOut(source_, value);
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    if (const HRESULT refused = CheckUse("Navigate"); FAILED(refused)) return refused;
    // A null address is refused before anything is journaled or loaded.
    if (uri == nullptr) return E_INVALIDARG;
    Note("Navigate=" + Utf8(uri));
    // Load changes the source at once. The title and DOMContentLoaded follow later, from the
    // message loop.
    Load(Utf8(uri));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_NewWindowRequested(wv::ICoreWebView2NewWindowRequestedEventHandler* handler,
                         EventRegistrationToken* token) override {
    if (const HRESULT refused = CheckUse("add_NewWindowRequested"); FAILED(refused)) return refused;
    return new_window_.Add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE
  add_DocumentTitleChanged(wv::ICoreWebView2DocumentTitleChangedEventHandler* handler,
                           EventRegistrationToken* token) override {
    if (const HRESULT refused = CheckUse("add_DocumentTitleChanged"); FAILED(refused))
      return refused;
    return title_changed_.Add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* value) override {
    if (const HRESULT refused = CheckUse("get_DocumentTitle"); FAILED(refused)) return refused;
    return CopyOut(title_, value);
  }
  HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name, VARIANT* object) override {
    if (const HRESULT refused = CheckUse("AddHostObjectToScript"); FAILED(refused)) return refused;
    if (name == nullptr || object == nullptr) return E_INVALIDARG;
    // Only IDispatch objects are accepted. A second object under the same name replaces the first.
    if (object->vt != VT_DISPATCH || object->pdispVal == nullptr) return E_INVALIDARG;
    Note("AddHostObjectToScript=" + Utf8(name));
    // The object keeps its reference until Close clears the host objects.
    host_objects_[Utf8(name)] = ComPtr<IDispatch>::Share(object->pdispVal);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_DOMContentLoaded(wv::ICoreWebView2DOMContentLoadedEventHandler* handler,
                       EventRegistrationToken* token) override {
    if (const HRESULT refused = CheckUse("add_DOMContentLoaded"); FAILED(refused)) return refused;
    return dom_content_loaded_.Add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE
  put_DefaultDownloadDialogCornerAlignment(wv::DownloadDialogCornerAlignment value) override {
    Note("DefaultDownloadDialogCornerAlignment=" + std::to_string(static_cast<int>(value)));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_ContextMenuRequested(wv::ICoreWebView2ContextMenuRequestedEventHandler* handler,
                           EventRegistrationToken* token) override {
    if (const HRESULT refused = CheckUse("add_ContextMenuRequested"); FAILED(refused))
      return refused;
    return menu_requested_.Add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE get_Profile(wv::ICoreWebView2Profile** value) override {
    if (const HRESULT refused = CheckUse("get_Profile"); FAILED(refused)) return refused;
    if (value == nullptr) return E_POINTER;
    *value = profile_.get();
    (*value)->AddRef();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE add_ProcessFailed(wv::ICoreWebView2ProcessFailedEventHandler* handler,
                                              EventRegistrationToken* token) override {
    if (const HRESULT refused = CheckUse("add_ProcessFailed"); FAILED(refused)) return refused;
    return process_failed_.Add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE Reload() override {
    if (const HRESULT refused = CheckUse("Reload"); FAILED(refused)) return refused;
    if (closed_) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    Note("Reload=" + source_);
    // A new navigation number makes a load still under way be dropped when it arrives. A reload is
    // also what clears a failed page process's error state.
    Load(source_);
    return S_OK;
  }

  // The DevTools protocol: the engine knows the Runtime domain's switches, and answers later,
  // from the message loop, as the real one does.
  HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(
      LPCWSTR method, LPCWSTR parameters,
      wv::ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) override {
    if (const HRESULT refused = CheckUse("CallDevToolsProtocolMethod"); FAILED(refused))
      return refused;
    if (method == nullptr || parameters == nullptr) return E_INVALIDARG;
    if (handler == nullptr) return E_POINTER;
    // Passing false makes parse return a discarded value instead of throwing. That value is not an
    // object, so malformed JSON is refused here.
    if (!nlohmann::json::parse(Utf8(parameters), nullptr, false).is_object()) return E_INVALIDARG;
    const std::string name = Utf8(method);
    Note("CallDevToolsProtocolMethod=" + name);
    auto self = ComPtr<TestWebView>::Share(this);
    auto kept = ComPtr<wv::ICoreWebView2CallDevToolsProtocolMethodCompletedHandler>::Share(handler);
    // The answer comes from the message loop, never inside this call. The lambda keeps both the
    // view and the handler alive until then.
    RunSoon([self, kept, name] { self->CompleteDevToolsCall(name, kept); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(
      LPCWSTR event, wv::ICoreWebView2DevToolsProtocolEventReceiver** receiver) override;

  // Handlers are kept in this view by event name, not in the receiver. Several receivers for one
  // event therefore share a single list, and Close drops them all.
  HRESULT AddDevToolsHandler(const std::string& event,
                             wv::ICoreWebView2DevToolsProtocolEventReceivedEventHandler* handler,
                             EventRegistrationToken* token) {
    if (const HRESULT refused = CheckUse("DevToolsProtocolEventReceiver(" + event +
                                         ").add_DevToolsProtocolEventReceived");
        FAILED(refused)) {
      return refused;
    }
    const HRESULT added = devtools_events_[event].Add(handler, token);
    if (SUCCEEDED(added)) Note("DevToolsProtocolEventReceived+=" + event);
    return added;
  }
  // The engine has taken the handlers down itself once the web view closed.
  HRESULT RemoveDevToolsHandler(const std::string& event, EventRegistrationToken token) {
    // Uses CheckCaller, not CheckUse, so a removal after Close succeeds quietly instead of
    // failing.
    if (const HRESULT refused = CheckCaller("DevToolsProtocolEventReceiver(" + event +
                                            ").remove_DevToolsProtocolEventReceived");
        FAILED(refused)) {
      return refused;
    }
    if (closed_) return S_OK;
    devtools_events_[event].Remove(token);
    Note("DevToolsProtocolEventReceived-=" + event);
    return S_OK;
  }

  // Host objects and DevTools handlers are released here. The closed_ checks in Loaded,
  // CompleteDevToolsCall and the host-call path then stop page work that arrives later.
  void Close() {
    closed_ = true;
    host_objects_.clear();
    devtools_events_.clear();
    runtime_enabled_ = false;
  }

  // The controller whose handlers this web view's events run as.
  const void* owner = nullptr;
  bool DevToolsEnabled() const { return settings_->dev_tools_enabled != FALSE; }
  // One of the engine's processes behind this view failed. A lost page process leaves an
  // error page until the view is reloaded or navigated.
  void FailProcess(wv::ProcessFailedKind kind) {
    // A page-process failure raises the navigation number, so a load still under way is dropped
    // when it arrives. The page stays gone until Reload or Navigate starts a new navigation. A
    // browser-process exit leaves the number alone, because the controller closes right after.
    if (kind != wv::ProcessFailedKind::BrowserProcessExited) ++navigation_;  // the page is gone
    Note("ProcessFailed=" + std::to_string(static_cast<int>(kind)));
    auto args = ComPtr<TestProcessFailure>::Adopt(new TestProcessFailure(kind));
    // The event is raised as the owner controller, so closing that controller from inside a
    // handler ends the process through Fail.
    const InsideHandler inside(owner);
    process_failed_.Raise(static_cast<wv::ICoreWebView2*>(this),
                          static_cast<wv::ICoreWebView2ProcessFailedEventArgs*>(args.get()));
  }

  // A navigation the page starts itself (a link): the address changes at once, the page
  // follows when it has loaded.
  void Load(const std::string& uri) {
    // Once set, navigated_ stays true, and NewWindowRefusal refuses such a view.
    navigated_ = true;
    source_ = uri;
    // Each load takes a new number, and Loaded drops a page whose number is no longer current.
    // Example: navigating to A and then to B before A arrives; A's page comes back as 1 while the
    // current number is 2, and it is ignored.
    const unsigned navigation = ++navigation_;
    auto self = ComPtr<TestWebView>::Share(this);
    // Any other scheme, such as about:blank, finishes without a fetch, with an empty page whose
    // title falls back to the address.
    if (uri.rfind("http://", 0) != 0 && uri.rfind("https://", 0) != 0) {
      RunSoon([self, navigation, uri] { self->Loaded(navigation, uri, FetchedPage{}); });
      return;
    }
    // The fetching thread keeps this library loaded until it has handed its page over.
    HMODULE pinned = nullptr;
    ::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                         reinterpret_cast<LPCWSTR>(&MessageWindowProcedure), &pinned);
    // The page goes back to the engine thread through RunSoon, so Loaded always runs there. The
    // thread drops its reference to the view before it releases its pin on the library.
    std::thread([self, navigation, uri, pinned]() mutable {
      FetchedPage page = FetchPage(Wide(uri));
      RunSoon(
          [self, navigation, uri, page = std::move(page)] { self->Loaded(navigation, uri, page); });
      self = nullptr;
      ::FreeLibrary(pinned);
    }).detach();
  }

  // A page asks for a window (`method` GET, or POST for a form): the engine opens one of its
  // own unless the handlers say handled or give it a web view to fill. A web view handed over
  // becomes the page's window: it knows its opener and gets the form's data.
  void RequestNewWindow(const std::string& uri, const std::string& method) {
    auto opener = ComPtr<TestWebView>::Share(this);
    const InsideHandler inside(owner);
    // The answer callback runs from Finish, either right after the handlers return or later, when
    // a deferral completes. It holds the opener so that the opener's address can still be
    // journaled then.
    auto args = ComPtr<TestNewWindowRequest>::Adopt(
        new TestNewWindowRequest(this, uri, [opener, uri, method](TestNewWindowRequest& answer) {
          Note("NewWindowRequested=" + uri +
               (answer.handled || answer.new_window ? " handled" : " opened by the engine"));
          // When the request is handled or no view is given, the journal line is all that happens.
          if (!answer.new_window) return;
          auto* window = static_cast<TestWebView*>(answer.new_window.get());
          Note("NewWindow=" + uri + " method=" + method + " opener=" + opener->source_);
          // The handed-over view loads the requested address as its first navigation.
          window->Load(uri);
        }));
    new_window_.Raise(static_cast<wv::ICoreWebView2*>(this),
                      static_cast<wv::ICoreWebView2NewWindowRequestedEventArgs*>(args.get()));
    // Called after the raise, so a deferral taken inside a handler delays the answer. Without a
    // deferral, the request is answered here.
    args->HandlersReturned();
  }

  // Each request builds a fresh collection of engine items. Whatever the handlers leave in it is
  // what the user sees and what 'select' counts in.
  void ShowContextMenu(bool editable) {
    auto items = ComPtr<TestMenuItems>::Adopt(new TestMenuItems());
    for (const std::string& name : editable ? kEditableMenu : kPageMenu) {
      items->items.push_back(ComPtr<TestMenuItem>::Adopt(
          new TestMenuItem(name, name, wv::ContextMenuItemKind::Command, false)));
    }
    auto args = ComPtr<TestMenuRequest>::Adopt(new TestMenuRequest(items));
    const InsideHandler inside(owner);
    menu_requested_.Raise(static_cast<wv::ICoreWebView2*>(this),
                          static_cast<wv::ICoreWebView2ContextMenuRequestedEventArgs*>(args.get()));
    shown_menu_ = items->items;
    std::string line = "ContextMenu=";
    for (std::size_t index = 0; index < shown_menu_.size(); ++index) {
      // Example: the page menu with one host item inserted at 0 reads
      // 'ContextMenu=custom:Open|back|forward|reload|saveAs|print|inspectElement'.
      line += (index > 0 ? "|" : "") + shown_menu_[index]->Describe();
    }
    Note(line);
  }

  // The user picks the item at `index` of the menu last shown.
  HRESULT SelectMenuItem(std::size_t index) {
    // The index counts items of the menu as finally shown, after the handlers' edits.
    if (index >= shown_menu_.size()) return E_INVALIDARG;
    const auto item = shown_menu_[index];
    Note("ContextMenuSelected=" + item->Describe());
    const InsideHandler inside(owner);
    for (const auto& handler : item->selected) {
      handler->Invoke(static_cast<wv::ICoreWebView2ContextMenuItem*>(item.get()), nullptr);
    }
    return S_OK;
  }

  // A page script calls `method` of the host object `name`, from the top-level document or
  // from a frame. Host objects of the web view belong to the top-level document only. As the
  // engine does, the call reaches the object later, from the message loop.
  HRESULT CallHostObject(bool from_frame, const std::string& name, const std::string& method,
                         const std::vector<std::string>& arguments) {
    auto self = ComPtr<TestWebView>::Share(this);
    // The object is reached only if the view is still open when the message loop runs this work.
    RunSoon([self, from_frame, name, method, arguments] {
      if (!self->closed_) self->DeliverHostCall(from_frame, name, method, arguments);
    });
    return S_OK;
  }

 private:
  void DeliverHostCall(bool from_frame, const std::string& name, const std::string& method,
                       const std::vector<std::string>& arguments) {
    const auto found = host_objects_.find(name);
    // A frame never reaches host objects, not even a registered one. Both refusals are journaled
    // in the same form.
    if (from_frame || found == host_objects_.end()) {
      Note("HostCall " + name + "." + method + " from " + (from_frame ? "frame" : "top") +
           ": no such object");
      return;
    }
    const ComPtr<IDispatch> object = found->second;
    std::wstring wide_method = Wide(method);
    LPOLESTR names[] = {wide_method.data()};
    DISPID id = DISPID_UNKNOWN;
    HRESULT result = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (SUCCEEDED(result)) {
      const WORD kind = MemberKind(object, id);
      Note("HostCall " + name + "." + method + " as " +
           (kind == DISPATCH_METHOD ? "method" : "property"));
      std::vector<VARIANT> values(arguments.size());
      for (std::size_t index = 0; index < arguments.size(); ++index) {
        // IDispatch takes its arguments in reverse order, so argument 0 goes to the end. For the
        // arguments 'a b' the array is [b, a].
        VARIANT& value = values[arguments.size() - 1 - index];
        ::VariantInit(&value);
        value.vt = VT_BSTR;
        value.bstrVal = ::SysAllocString(Wide(arguments[index]).c_str());
      }
      // The call uses no named arguments. All values are BSTRs made from the command's words.
      DISPPARAMS parameters{values.data(), nullptr, static_cast<UINT>(values.size()), 0};
      VARIANT outcome;
      ::VariantInit(&outcome);
      EXCEPINFO exception{};
      UINT argument_error = 0;
      result = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, kind, &parameters, &outcome,
                              &exception, &argument_error);
      // The arguments, the result and the exception strings are all freed. Only the HRESULT is
      // kept.
      for (VARIANT& value : values) ::VariantClear(&value);
      ::VariantClear(&outcome);
      ::SysFreeString(exception.bstrSource);
      ::SysFreeString(exception.bstrDescription);
      ::SysFreeString(exception.bstrHelpFile);
    }
    // When the name lookup fails, the call is skipped and the lookup's code is reported instead.
    // The code is written as eight hex digits, such as 0x00000000 for success.
    char code[16];
    std::snprintf(code, sizeof(code), "0x%08lX", static_cast<unsigned long>(result));
    Note("HostCall " + name + "." + method + " from top of " + source_ + "=" + code);
  }

  // How the engine tells a method from a property: by the object's dispatch description. A
  // member that description gives as a function is called; anything else (no dispatch
  // description, or a member not described as a function) is read as a property.
  static WORD MemberKind(const ComPtr<IDispatch>& object, DISPID id) {
    // Without type info the member is treated as a property get. The member counts as a method
    // only when a dispatch interface's type info lists a function with this id that is invoked as
    // a plain function.
    ITypeInfo* info = nullptr;
    if (FAILED(object->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info)) || info == nullptr) {
      return DISPATCH_PROPERTYGET;
    }
    WORD kind = DISPATCH_PROPERTYGET;
    TYPEATTR* attributes = nullptr;
    if (SUCCEEDED(info->GetTypeAttr(&attributes))) {
      const bool dispatch_side = attributes->typekind == TKIND_DISPATCH;
      // The count is copied before ReleaseTypeAttr, because the attributes can no longer be read
      // afterwards.
      const WORD functions = attributes->cFuncs;
      info->ReleaseTypeAttr(attributes);
      for (UINT index = 0; dispatch_side && index < functions; ++index) {
        FUNCDESC* function = nullptr;
        if (FAILED(info->GetFuncDesc(index, &function))) continue;
        if (function->memid == id && function->funckind == FUNC_DISPATCH &&
            function->invkind == INVOKE_FUNC) {
          kind = DISPATCH_METHOD;
        }
        info->ReleaseFuncDesc(function);
      }
    }
    info->Release();
    return kind;
  }

 private:
  // After Close every method fails, as the runtime's do.
  HRESULT CheckUse(const std::string& what) const {
    if (closed_) {
      Note("Refused: WebView." + what + " after Close");
      return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
    return CheckCaller("WebView." + what);
  }

  void Loaded(unsigned navigation, const std::string& uri, const FetchedPage& page) {
    // A page for a closed view, or for an older navigation, is dropped.
    if (closed_ || navigation != navigation_) return;
    if (uri.rfind("http", 0) == 0) {
      Note("Fetched=" + std::to_string(page.status) + " " + uri +
           (page.error.empty() ? "" : " (" + page.error + ")"));
    }
    // The title falls back to the address when the page has none or its fetch failed.
    // DocumentTitleChanged is raised only when the title changes.
    const std::string title = page.title.empty() ? uri : page.title;
    if (title != title_) {
      title_ = title;
      Note("DocumentTitleChanged=" + title_);
      const InsideHandler inside(owner);
      title_changed_.Raise(static_cast<wv::ICoreWebView2*>(this), static_cast<IUnknown*>(nullptr));
    }
    // Checked again because a title handler may have closed the view or started another
    // navigation.
    if (closed_ || navigation != navigation_) return;
    // Script reports are raised only while Runtime.enable is in force. If a report's handler
    // closes the view or navigates, DOMContentLoaded is not raised.
    if (runtime_enabled_ && !ReportScripts(navigation, uri, page.body)) return;
    Note("DOMContentLoaded=" + uri);
    const InsideHandler inside(owner);
    dom_content_loaded_.Raise(static_cast<wv::ICoreWebView2*>(this),
                              static_cast<wv::ICoreWebView2DOMContentLoadedEventArgs*>(nullptr));
  }

  void CompleteDevToolsCall(
      const std::string& method,
      const ComPtr<wv::ICoreWebView2CallDevToolsProtocolMethodCompletedHandler>& handler) {
    // A call answered after Close still completes, with ERROR_INVALID_STATE and an empty object.
    if (closed_) {
      handler->Invoke(HRESULT_FROM_WIN32(ERROR_INVALID_STATE), L"{}");
      return;
    }
    // Only Runtime.enable and Runtime.disable are known, and they decide whether later loads raise
    // script reports. Any other method fails with the JSON-RPC error code for an unknown method,
    // -32601.
    if (method == "Runtime.enable" || method == "Runtime.disable") {
      runtime_enabled_ = method == "Runtime.enable";
      handler->Invoke(S_OK, L"{}");
      return;
    }
    // The protocol's own answer to a method it does not know.
    handler->Invoke(
        E_FAIL,
        Wide(nlohmann::json{{"code", -32601}, {"message", "'" + method + "' wasn't found"}}.dump())
            .c_str());
  }

  // What the page's scripts raise while it loads, as the Runtime domain's events (once it is
  // enabled); false when a handler closed the view or started another navigation.
  bool ReportScripts(unsigned navigation, const std::string& uri, const std::string& html) {
    // Each report is raised on the handlers registered for its event name. If none are registered,
    // an empty list is made. The journal line gives the handler count, 0 included.
    for (const PageScriptReport& report : PageScriptReports(uri, html)) {
      auto& handlers = devtools_events_[report.event];
      Note("DevToolsProtocolEvent=" + report.event +
           " handlers=" + std::to_string(handlers.size()));
      auto args = ComPtr<TestDevToolsEvent>::Adopt(new TestDevToolsEvent(report.parameters));
      const InsideHandler inside(owner);
      handlers.Raise(
          static_cast<wv::ICoreWebView2*>(this),
          static_cast<wv::ICoreWebView2DevToolsProtocolEventReceivedEventArgs*>(args.get()));
      if (closed_ || navigation != navigation_) return false;
    }
    return true;
  }

  ComPtr<TestSettings> settings_;
  ComPtr<TestProfile> profile_;
  // Identifies the creating environment. It is only compared, never dereferenced.
  const void* environment_;
  BOOL in_private_;
  bool navigated_ = false;
  std::string source_ = "about:blank";
  std::string title_;
  // Raised by Load and FailProcess and compared in Loaded, so only the latest navigation ever
  // finishes.
  unsigned navigation_ = 0;
  bool closed_ = false;
  std::map<std::string, ComPtr<IDispatch>> host_objects_;
  std::vector<ComPtr<TestMenuItem>> shown_menu_;
  HandlerList<wv::ICoreWebView2NewWindowRequestedEventHandler> new_window_;
  HandlerList<wv::ICoreWebView2DocumentTitleChangedEventHandler> title_changed_;
  HandlerList<wv::ICoreWebView2DOMContentLoadedEventHandler> dom_content_loaded_;
  HandlerList<wv::ICoreWebView2ContextMenuRequestedEventHandler> menu_requested_;
  HandlerList<wv::ICoreWebView2ProcessFailedEventHandler> process_failed_;
  // Switched only by the Runtime.enable and Runtime.disable calls, and reset by Close.
  bool runtime_enabled_ = false;
  std::map<std::string, HandlerList<wv::ICoreWebView2DevToolsProtocolEventReceivedEventHandler>>
      devtools_events_;
};

// One DevTools protocol event of a web view; its handlers live with the web view.
class TestDevToolsReceiver final
    : public Unimplemented<wv::ICoreWebView2DevToolsProtocolEventReceiver> {
 public:
  // Keeps the view alive and forwards to it together with its event name. The receiver itself
  // holds no handlers.
  TestDevToolsReceiver(ComPtr<TestWebView> web_view, std::string event)
      : web_view_(std::move(web_view)), event_(std::move(event)) {}
  HRESULT STDMETHODCALLTYPE add_DevToolsProtocolEventReceived(
      wv::ICoreWebView2DevToolsProtocolEventReceivedEventHandler* handler,
      EventRegistrationToken* token) override {
    return web_view_->AddDevToolsHandler(event_, handler, token);
  }
  HRESULT STDMETHODCALLTYPE
  remove_DevToolsProtocolEventReceived(EventRegistrationToken token) override {
    return web_view_->RemoveDevToolsHandler(event_, token);
  }

 private:
  ComPtr<TestWebView> web_view_;
  std::string event_;
};

HRESULT STDMETHODCALLTYPE TestWebView::GetDevToolsProtocolEventReceiver(
    LPCWSTR event, wv::ICoreWebView2DevToolsProtocolEventReceiver** receiver) {
  if (const HRESULT refused = CheckUse("GetDevToolsProtocolEventReceiver"); FAILED(refused))
    return refused;
  // A null or empty event name is refused.
  if (event == nullptr || *event == L'\0') return E_INVALIDARG;
  if (receiver == nullptr) return E_POINTER;
  *receiver = new TestDevToolsReceiver(ComPtr<TestWebView>::Share(this), Utf8(event));
  return S_OK;
}

// The checks run in this order, and the first one that fails names the refusal. Membership in
// Views() is tested before any member is read, so a foreign web view is never touched as a
// TestWebView.
std::string NewWindowRefusal(TestWebView* opener, wv::ICoreWebView2* new_window) {
  auto* window = static_cast<TestWebView*>(new_window);
  if (new_window == nullptr || !TestWebView::Views().contains(window)) return "not a web view";
  if (window == opener) return "the opener itself";
  if (window->environment() != opener->environment()) return "another environment";
  if (window->in_private() != opener->in_private()) return "another profile";
  if (window->navigated()) return "already navigated";
  return {};
}

class TestController;
TestController* current_controller = nullptr;
// The controller whose web view has the keyboard: the one that moved the focus into it last,
// until any window of the thread takes the focus or is activated.
TestController* focused_controller = nullptr;
// A single CBT hook on the engine thread, set with the first controller and removed when the
// library unloads.
HHOOK focus_hook = nullptr;

// Any focus change or activation on the thread clears the focused controller, even one into the
// web view's own parent. Only MoveFocus sets it again.
LRESULT CALLBACK FocusHookProcedure(int code, WPARAM w, LPARAM l) {
  if ((code == HCBT_SETFOCUS || code == HCBT_ACTIVATE) && focused_controller != nullptr) {
    focused_controller = nullptr;
    Note("Focus left the web view");
  }
  return ::CallNextHookEx(focus_hook, code, w, l);
}

class TestController final : public Unimplemented<wv::ICoreWebView2Controller> {
 public:
  TestController(HWND parent, const void* environment, BOOL in_private,
                 std::shared_ptr<BrowserProcess> process)
      : web_view_(ComPtr<TestWebView>::Adopt(new TestWebView(environment, in_private))),
        parent_(parent),
        process_(std::move(process)) {
    // Numbers count from 1 over the process and name controllers in the journal, as in
    // Controller#2.
    static int next_number = 0;
    number_ = ++next_number;
    web_view_->owner = this;
    current_controller = this;
    // Joining the list means a pending exit timer finds the process in use and leaves it running.
    process_->controllers.push_back(this);
    if (focus_hook == nullptr) {
      focus_hook = ::SetWindowsHookExW(WH_CBT, FocusHookProcedure, nullptr, ::GetCurrentThreadId());
    }
  }
  // After Close or a crash, LeaveProcess finds this controller already gone, so an exit is never
  // scheduled twice.
  ~TestController() override {
    if (current_controller == this) current_controller = nullptr;
    if (focused_controller == this) focused_controller = nullptr;
    LeaveProcess();
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL value) override {
    if (const HRESULT refused = CheckUse("IsVisible"); FAILED(refused)) return refused;
    Note(Name() + ".IsVisible=" + std::to_string(value));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT r) override {
    if (const HRESULT refused = CheckUse("Bounds"); FAILED(refused)) return refused;
    Note("Controller.Bounds=" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
         std::to_string(r.right) + "," + std::to_string(r.bottom));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(wv::MoveFocusReason) override {
    if (const HRESULT refused = CheckUse("MoveFocus"); FAILED(refused)) return refused;
    // Journaled only when the focus moves in from elsewhere.
    if (focused_controller != this) Note(Name() + ".MoveFocus");
    focused_controller = this;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  add_AcceleratorKeyPressed(wv::ICoreWebView2AcceleratorKeyPressedEventHandler* handler,
                            EventRegistrationToken* token) override {
    if (const HRESULT refused = CheckUse("add_AcceleratorKeyPressed"); FAILED(refused)) {
      return refused;
    }
    return keys_.Add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(EventRegistrationToken) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    if (const HRESULT refused = CheckUse("NotifyParentWindowPositionChanged"); FAILED(refused)) {
      return refused;
    }
    Note(Name() + ".NotifyParentWindowPositionChanged");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    // Uses CheckCaller rather than CheckUse, so a second Close returns S_OK without a note.
    if (const HRESULT refused = CheckCaller(Name() + ".Close"); FAILED(refused)) return refused;
    if (closed_) return S_OK;
    // The runtime's handler returns into a controller that is gone.
    if (IsRaising(this)) Fail(Name() + " closed inside its own event handler");
    Note("Controller.Close");
    // Says whether the parent window still existed, which records the order in which the host
    // closed things.
    Note(Name() + ".Close " + (::IsWindow(parent_) ? "with its window" : "after its window"));
    closed_ = true;
    if (focused_controller == this) focused_controller = nullptr;
    web_view_->Close();
    LeaveProcess();
    return S_OK;
  }

  const std::shared_ptr<BrowserProcess>& Process() const { return process_; }

  // The browser process died: the controller is closed with it.
  void LoseBrowserProcess() {
    // Handlers see ProcessFailed before the controller is closed. The controller does not leave
    // the process list, which CrashBrowserProcess has already cleared.
    web_view_->FailProcess(wv::ProcessFailedKind::BrowserProcessExited);
    closed_ = true;
    web_view_->Close();
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(wv::ICoreWebView2** value) override {
    // A null pointer is refused before the closed check.
    if (value == nullptr) return E_POINTER;
    if (const HRESULT refused = CheckUse("CoreWebView2"); FAILED(refused)) return refused;
    *value = web_view_.get();
    (*value)->AddRef();
    return S_OK;
  }

  // A key event in the page, with the modifiers held as the thread's keyboard state says.
  // Only the web view that has the focus gets keys.
  void PressKey(UINT key, bool ctrl, bool shift, wv::KeyEventKind kind, bool repeated) {
    // The thread's keyboard state holds the command's Ctrl and Shift, set as down with 0x80, only
    // while the handlers run. GetKeyState inside a handler therefore sees the modifiers, and the
    // saved state comes back afterwards.
    BYTE saved[256];
    BYTE pressed[256];
    ::GetKeyboardState(saved);
    std::copy(std::begin(saved), std::end(saved), std::begin(pressed));
    pressed[VK_CONTROL] = ctrl ? 0x80 : 0;
    pressed[VK_SHIFT] = shift ? 0x80 : 0;
    ::SetKeyboardState(pressed);
    auto args = ComPtr<TestKeyPress>::Adopt(new TestKeyPress(kind, key, repeated));
    {
      // The scope closes before the state is restored and before ActOnUnhandledKey runs. Whatever
      // the unhandled key leads to therefore happens outside the raising guard.
      const InsideHandler inside(this);
      keys_.Raise(static_cast<wv::ICoreWebView2Controller*>(this),
                  static_cast<wv::ICoreWebView2AcceleratorKeyPressedEventArgs*>(args.get()));
    }
    ::SetKeyboardState(saved);
    Note("AcceleratorKeyPressed=" + std::to_string(key) + (ctrl ? " ctrl" : "") +
         (shift ? " shift" : "") + KindWord(kind, repeated) +
         (args->handled ? " handled" : " to the page"));
    // Only a key that no handler marked handled reaches the browser's own key actions.
    if (!args->handled) ActOnUnhandledKey(key, ctrl, shift, kind);
  }

  HWND parent() const { return parent_; }
  std::string Name() const { return "Controller#" + std::to_string(number_); }

 private:
  HRESULT CheckUse(const std::string& what) const {
    if (closed_) {
      Note("Refused: " + Name() + "." + what + " after Close");
      return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    }
    return CheckCaller(Name() + "." + what);
  }

  // Example: a repeated system key down reads ' system repeat', and a plain key down reads ''.
  static std::string KindWord(wv::KeyEventKind kind, bool repeated) {
    switch (kind) {
      case wv::KeyEventKind::KeyUp:
        return " up";
      case wv::KeyEventKind::SystemKeyDown:
        return repeated ? " system repeat" : " system";
      case wv::KeyEventKind::SystemKeyUp:
        return " system-up";
      case wv::KeyEventKind::KeyDown:
        break;
    }
    return repeated ? " repeat" : "";
  }

  // What the browser does with a key its host let through: its developer-tools keys open the
  // tools while they are enabled; a system key goes on to the parent window, as Alt+F4 must.
  void ActOnUnhandledKey(UINT key, bool ctrl, bool shift, wv::KeyEventKind kind) {
    // F12, or Ctrl+Shift with I, J or C, opens the tools on key down only. While the tools are
    // disabled nothing happens.
    if (kind == wv::KeyEventKind::KeyDown && web_view_->DevToolsEnabled() &&
        (key == VK_F12 || (ctrl && shift && (key == 'I' || key == 'J' || key == 'C')))) {
      Note("DevTools opened");
    }
    // The lParam carries a repeat count of 1 and bit 29, the context code that a real
    // WM_SYSKEYDOWN sets while Alt is held.
    if (kind == wv::KeyEventKind::SystemKeyDown) {
      ::PostMessageW(::GetAncestor(parent_, GA_ROOT), WM_SYSKEYDOWN, key,
                     static_cast<LPARAM>(1 | (1u << 29)));
    }
  }

  // Does nothing once this controller is no longer listed. The last controller to leave schedules
  // the exit, unless the process has already ended.
  void LeaveProcess() {
    auto& controllers = process_->controllers;
    const auto found = std::find(controllers.begin(), controllers.end(), this);
    if (found == controllers.end()) return;
    controllers.erase(found);
    if (controllers.empty() && !process_->ended) ScheduleBrowserProcessExit(process_);
  }

  ComPtr<TestWebView> web_view_;
  HWND parent_;
  int number_ = 0;
  bool closed_ = false;
  std::shared_ptr<BrowserProcess> process_;
  HandlerList<wv::ICoreWebView2AcceleratorKeyPressedEventHandler> keys_;
};

// ---- environment --------------------------------------------------------------------------

class TestEnvironment final : public Unimplemented<wv::ICoreWebView2Environment10> {
 public:
  // Registers with its process so that EndBrowserProcess can raise BrowserProcessExited on it. The
  // destructor removes it again.
  explicit TestEnvironment(std::shared_ptr<BrowserProcess> process) : process_(std::move(process)) {
    process_->environments.push_back(this);
  }
  ~TestEnvironment() override {
    auto& environments = process_->environments;
    environments.erase(std::remove(environments.begin(), environments.end(), this),
                       environments.end());
  }
  HRESULT STDMETHODCALLTYPE
  add_BrowserProcessExited(wv::ICoreWebView2BrowserProcessExitedEventHandler* handler,
                           EventRegistrationToken* token) override {
    return exited_.Add(handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_BrowserProcessExited(EventRegistrationToken) override {
    return S_OK;
  }
  void RaiseBrowserProcessExited(bool failed) {
    auto args = ComPtr<TestBrowserExit>::Adopt(new TestBrowserExit(
        failed ? wv::BrowserProcessExitKind::Failed : wv::BrowserProcessExitKind::Normal));
    exited_.Raise(static_cast<wv::ICoreWebView2Environment*>(this),
                  static_cast<wv::ICoreWebView2BrowserProcessExitedEventArgs*>(args.get()));
  }
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent,
      wv::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    return StartController(parent, FALSE, handler);
  }
  HRESULT STDMETHODCALLTYPE
  CreateContextMenuItem(LPCWSTR label, IStream* icon, wv::ContextMenuItemKind kind,
                        wv::ICoreWebView2ContextMenuItem** value) override {
    // Host items are all named 'custom' and keep their label. Of the icon stream, only whether one
    // was given is kept.
    if (value == nullptr) return E_POINTER;
    *value = new TestMenuItem("custom", Utf8(label), kind, icon != nullptr);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  CreateCoreWebView2ControllerOptions(wv::ICoreWebView2ControllerOptions** value) override {
    if (value == nullptr) return E_POINTER;
    *value = new TestControllerOptions();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2ControllerWithOptions(
      HWND parent, wv::ICoreWebView2ControllerOptions* options,
      wv::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    // Only options this engine made.
    const BOOL in_private =
        options != nullptr ? static_cast<TestControllerOptions*>(options)->in_private : FALSE;
    return StartController(parent, in_private, handler);
  }

 private:
  HRESULT StartController(HWND parent, BOOL in_private,
                          wv::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) {
    // The checks that can fail at once answer here. The controller itself is made later, from the
    // message loop, after checking again that the parent window and the process still exist, since
    // either may go while the request waits.
    if (handler == nullptr) return E_POINTER;
    if (parent == nullptr || !::IsWindow(parent)) return E_INVALIDARG;
    // The browser process behind this environment has ended: it makes nothing more.
    if (process_->ended) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    Note("CreateController private=" + std::to_string(in_private));
    auto kept =
        ComPtr<wv::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::Share(handler);
    // Passed only as the view's environment identity, compared by NewWindowRefusal.
    const void* environment = this;
    auto process = process_;
    RunSoon([kept, parent, environment, in_private, process] {
      if (!::IsWindow(parent)) {
        Note("CreateController aborted: the parent window is gone");
        // When the parent was destroyed in the meantime, the handler gets E_ABORT and no
        // controller.
        kept->Invoke(E_ABORT, nullptr);
        return;
      }
      if (process->ended) {
        kept->Invoke(HRESULT_FROM_WIN32(ERROR_INVALID_STATE), nullptr);
        return;
      }
      // Adopt takes the creation reference, which is dropped when this lambda ends. The controller
      // lives on only if the handler keeps a reference of its own.
      auto controller = ComPtr<TestController>::Adopt(
          new TestController(parent, environment, in_private, process));
      kept->Invoke(S_OK, controller.get());
    });
    return S_OK;
  }

  std::shared_ptr<BrowserProcess> process_;
  HandlerList<wv::ICoreWebView2BrowserProcessExitedEventHandler> exited_;
};

// Runs once per process. Closing the lock handle lets the folder be deleted again. The map entry
// is removed only if it still points to this process, so a newer process on the same folder stays.
// The environments are held by reference while raising, because a handler may release the last
// one.
void EndBrowserProcess(const std::shared_ptr<BrowserProcess>& process, bool failed) {
  if (process->ended) return;
  process->ended = true;
  ::CloseHandle(process->lock);
  process->lock = INVALID_HANDLE_VALUE;
  auto& processes = BrowserProcesses();
  if (const auto found = processes.find(process->folder);
      found != processes.end() && found->second == process) {
    processes.erase(found);
  }
  Note("BrowserProcessExited folder=" + Utf8(process->folder.c_str()) +
       (failed ? " failed" : " normal"));
  std::vector<ComPtr<TestEnvironment>> environments;
  for (TestEnvironment* environment : process->environments) {
    environments.push_back(ComPtr<TestEnvironment>::Share(environment));
  }
  for (const auto& environment : environments) environment->RaiseBrowserProcessExited(failed);
}

// The browser process behind the current view crashes: every view on it reports the failure
// and is closed, then the process's environments report its end.
void CrashBrowserProcess() {
  // RunCommand has already checked that a current controller exists. Each controller reports
  // ProcessFailed and closes at once. The list is cleared first, so no exit timer is scheduled,
  // and the environments hear of the failed exit later, from the message loop.
  const auto process = current_controller->Process();
  std::vector<ComPtr<TestController>> controllers;
  for (TestController* controller : process->controllers) {
    controllers.push_back(ComPtr<TestController>::Share(controller));
  }
  process->controllers.clear();
  for (const auto& controller : controllers) controller->LoseBrowserProcess();
  RunSoon([process] { EndBrowserProcess(process, true); });
}

struct EngineStart {
  int count = 0;
  std::wstring user_data_folder;
  BOOL exclusive_access = -1;  // -1: the options did not say
};

EngineStart& LastStart() {
  static EngineStart start;
  return start;
}

// key VIRTUAL_KEY [ctrl] [shift] [up|system|system-up] [repeat]: the key goes to the web view
// that has the focus, if any.
HRESULT PressKey(const std::vector<std::string>& words) {
  // Words after the key may come in any order. When several kind words are given, the last one
  // wins: 'key 65 up system' is a system key down.
  bool ctrl = false;
  bool shift = false;
  bool repeated = false;
  wv::KeyEventKind kind = wv::KeyEventKind::KeyDown;
  for (std::size_t index = 2; index < words.size(); ++index) {
    const std::string& word = words[index];
    ctrl = ctrl || word == "ctrl";
    shift = shift || word == "shift";
    repeated = repeated || word == "repeat";
    if (word == "up") kind = wv::KeyEventKind::KeyUp;
    if (word == "system") kind = wv::KeyEventKind::SystemKeyDown;
    if (word == "system-up") kind = wv::KeyEventKind::SystemKeyUp;
  }
  // std::stoul throws on a word that is not a number, and both callers turn that into
  // E_INVALIDARG.
  const auto key = static_cast<UINT>(std::stoul(words[1]));
  // A key with no focused view is not an error: it is journaled as lost.
  if (focused_controller == nullptr) {
    Note("Key " + words[1] + " went to no web view: none has the focus");
    return S_OK;
  }
  focused_controller->PressKey(key, ctrl, shift, kind, repeated);
  return S_OK;
}

// The window a user switches to (Alt+Tab) and back from.
HWND other_window = nullptr;

// Creates a small visible popup once, then gives it the foreground, activation and focus. It
// succeeds only if the focus really landed there, since Windows may refuse to change the
// foreground window.
HRESULT FocusAway() {
  if (other_window == nullptr) {
    other_window =
        ::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"another program", WS_POPUP | WS_VISIBLE, 0,
                          0, 40, 40, nullptr, nullptr, nullptr, nullptr);
  }
  ::SetForegroundWindow(other_window);
  ::SetActiveWindow(other_window);
  ::SetFocus(other_window);
  return ::GetFocus() == other_window ? S_OK : E_FAIL;
}

// Destroys the helper window and activates the top window of the current controller. Keys still go
// nowhere until the host calls MoveFocus again.
HRESULT FocusBack() {
  if (other_window != nullptr) ::DestroyWindow(other_window);
  other_window = nullptr;
  HWND root = ::GetAncestor(current_controller->parent(), GA_ROOT);
  ::SetForegroundWindow(root);
  ::SetActiveWindow(root);
  return S_OK;
}

// What the user does to the window around the newest control: moves it by 24 pixels,
// minimises it with its title button, restores it from the taskbar.
HRESULT ActOnWindow(const std::string& action) {
  // A move shifts the window by 24 pixels without activating it. A minimize goes through
  // WM_SYSCOMMAND, as the title button does. A restore first restores a minimized owner, then the
  // window itself if it is minimized or hidden.
  HWND root = ::GetAncestor(current_controller->parent(), GA_ROOT);
  if (action == "move") {
    RECT place{};
    ::GetWindowRect(root, &place);
    ::SetWindowPos(root, nullptr, place.left + 24, place.top + 24, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return S_OK;
  }
  if (action == "minimize") {
    ::SendMessageW(root, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    return S_OK;
  }
  if (action == "restore") {
    HWND owner = ::GetWindow(root, GW_OWNER);
    if (owner != nullptr && ::IsIconic(owner)) ::ShowWindow(owner, SW_RESTORE);
    if (::IsIconic(root) || !::IsWindowVisible(root)) ::ShowWindow(root, SW_RESTORE);
    ::SetForegroundWindow(root);
    return S_OK;
  }
  return E_INVALIDARG;
}

// Splits on any run of whitespace, so extra spaces are ignored.
std::vector<std::string> Words(const std::string& text) {
  std::istringstream stream(text);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// Each verb is matched together with its word count, and a known verb with the wrong count gives
// E_INVALIDARG. Every command needs a current view and controller, and answers E_UNEXPECTED before
// the first controller or after the newest view is destroyed.
HRESULT RunCommand(const std::vector<std::string>& words) {
  if (words.empty()) return E_INVALIDARG;
  const std::string& verb = words[0];
  if (current_web_view == nullptr || current_controller == nullptr) return E_UNEXPECTED;
  if (verb == "navigate" && words.size() == 2) {
    // A navigate command goes straight to Load, as a link in the page would. It skips the Navigate
    // journal line and the caller check.
    current_web_view->Load(words[1]);
    return S_OK;
  }
  if (verb == "new-window" && (words.size() == 2 || (words.size() == 3 && words[2] == "post"))) {
    current_web_view->RequestNewWindow(words[1], words.size() == 3 ? "POST" : "GET");
    return S_OK;
  }
  // window.open(''): the engine asks for a blank window.
  if (verb == "window-open-blank" && words.size() == 1) {
    current_web_view->RequestNewWindow("about:blank", "GET");
    return S_OK;
  }
  if (verb == "context-menu" && words.size() <= 2) {
    current_web_view->ShowContextMenu(words.size() == 2 && words[1] == "editable");
    return S_OK;
  }
  if (verb == "select" && words.size() == 2) {
    // The index is parsed with stoul, so a negative or non-numeric word throws, and the caller
    // turns that into E_INVALIDARG.
    return current_web_view->SelectMenuItem(std::stoul(words[1]));
  }
  if (verb == "key" && words.size() >= 2) return PressKey(words);
  if (verb == "focus-away" && words.size() == 1) return FocusAway();
  if (verb == "focus-back" && words.size() == 1) return FocusBack();
  if (verb == "window" && words.size() == 2) return ActOnWindow(words[1]);
  if (verb == "process-failed" && words.size() == 2) {
    if (words[1] == "browser") {
      CrashBrowserProcess();
      return S_OK;
    }
    if (words[1] == "render" || words[1] == "unresponsive") {
      current_web_view->FailProcess(words[1] == "render"
                                        ? wv::ProcessFailedKind::RenderProcessExited
                                        : wv::ProcessFailedKind::RenderProcessUnresponsive);
      return S_OK;
    }
  }
  if (verb == "host-call" && words.size() >= 4 && (words[1] == "top" || words[1] == "frame")) {
    // The arguments are the words from the fifth on, and there may be none.
    return current_web_view->CallHostObject(words[1] == "frame", words[2], words[3],
                                            {words.begin() + 4, words.end()});
  }
  return E_INVALIDARG;
}

// The lines added to the command file since the last look, each run once, in order; a line
// still being written waits for its newline.
void ReadCommandFile() {
  // done counts the bytes already consumed, across calls. The file is opened with full sharing so
  // that the writing test can keep appending while it is read.
  static long long done = 0;
  wchar_t path[MAX_PATH];
  if (::GetEnvironmentVariableW(L"VELUMBRA_TEST_ENGINE_COMMANDS", path, MAX_PATH) == 0) return;
  HANDLE file =
      ::CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER start;
  start.QuadPart = done;
  ::SetFilePointerEx(file, start, nullptr, FILE_BEGIN);
  std::string text;
  char buffer[4096];
  DWORD read = 0;
  while (::ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0)
    text.append(buffer, read);
  ::CloseHandle(file);
  const auto last_newline = text.rfind('\n');
  // Without a newline nothing is consumed, and the partial line is read again next time.
  if (last_newline == std::string::npos) return;
  // Only complete lines count: for 'a\nb\nc', done grows by 4 and 'c' waits.
  done += static_cast<long long>(last_newline + 1);
  std::istringstream lines(text.substr(0, last_newline));
  for (std::string line; std::getline(lines, line);) {
    // A trailing carriage return is dropped, so files written with CRLF line ends work too.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    HRESULT result = E_INVALIDARG;
    // A command that throws, such as one with a bad number, is journaled as E_INVALIDARG, and the
    // lines after it still run.
    try {
      result = RunCommand(Words(line));
    } catch (...) {
    }
    char code[16];
    std::snprintf(code, sizeof(code), "0x%08lX", static_cast<unsigned long>(result));
    Note("Command " + line + "=" + code);
  }
}

}  // namespace
}  // namespace velumbra::test_engine

using namespace velumbra::test_engine;

extern "C" {

// Unloaded: the message window and its class go with the code they point to.
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  // The hook procedure also lives in this library's code, so it is removed on unload as well.
  if (reason == DLL_PROCESS_DETACH && focus_hook != nullptr) ::UnhookWindowsHookEx(focus_hook);
  if (reason == DLL_PROCESS_DETACH && message_window != nullptr) {
    ::DestroyWindow(message_window);
    ::UnregisterClassW(L"VelumbraTestEngineMessages", instance);
  }
  return TRUE;
}

// Journals the start for TestEngineLastStart and notes the options. It then makes sure the message
// window exists and answers from the message loop. The thread of the first call becomes the engine
// thread that every object checks against.
HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    BOOL, int, PCWSTR user_data_folder, IUnknown* options,
    velumbra::webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  if (handler == nullptr) return E_POINTER;
  if (engine_thread == 0) engine_thread = ::GetCurrentThreadId();
  EngineStart& start = LastStart();
  ++start.count;
  start.user_data_folder = user_data_folder != nullptr ? user_data_folder : L"";
  // Stays -1 unless the options answer for the second options interface and report their value.
  start.exclusive_access = -1;
  velumbra::webview2::ICoreWebView2EnvironmentOptions2* options2 = nullptr;
  if (options != nullptr &&
      SUCCEEDED(options->QueryInterface(velumbra::webview2::ICoreWebView2EnvironmentOptions2::kIid,
                                        reinterpret_cast<void**>(&options2)))) {
    BOOL exclusive = FALSE;
    if (SUCCEEDED(options2->get_ExclusiveUserDataFolderAccess(&exclusive))) {
      start.exclusive_access = exclusive;
    }
    options2->Release();
  }
  Note("Environment folder=" + Utf8(start.user_data_folder.c_str()) +
       " exclusive=" + std::to_string(start.exclusive_access));
  velumbra::webview2::ICoreWebView2EnvironmentOptions* options1 = nullptr;
  if (options != nullptr &&
      SUCCEEDED(options->QueryInterface(velumbra::webview2::ICoreWebView2EnvironmentOptions::kIid,
                                        reinterpret_cast<void**>(&options1)))) {
    LPWSTR arguments = nullptr;
    // The arguments are journaled only when present and non-empty. CoTaskMemFree accepts a null
    // pointer.
    if (SUCCEEDED(options1->get_AdditionalBrowserArguments(&arguments)) && arguments != nullptr &&
        *arguments != L'\0') {
      Note("Environment arguments=" + Utf8(arguments));
    }
    ::CoTaskMemFree(arguments);
    options1->Release();
  }
  EnsureMessageWindow();
  auto kept = velumbra::webview2::
      ComPtr<velumbra::webview2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::Share(
          handler);
  const std::wstring folder = start.user_data_folder;
  // Two environments on one folder share a process only when both the runtime version and the
  // exclusive option match: 'version=V exclusive=1' does not join 'version=V exclusive=0'.
  const std::string signature =
      "version=" + OwnVersion() + " exclusive=" + std::to_string(start.exclusive_access);
  // Joining happens from the message loop, so a folder held by another signature is reported
  // through the handler, never as this call's result.
  RunSoon([kept, folder, signature] {
    std::shared_ptr<BrowserProcess> process;
    const HRESULT joined = JoinBrowserProcess(folder, signature, process);
    if (FAILED(joined)) {
      char code[16];
      std::snprintf(code, sizeof(code), "0x%08lX", static_cast<unsigned long>(joined));
      Note("Environment failed=" + std::string(code) + " folder=" + Utf8(folder.c_str()));
      kept->Invoke(joined, nullptr);
      return;
    }
    auto environment =
        velumbra::webview2::ComPtr<TestEnvironment>::Adopt(new TestEnvironment(process));
    kept->Invoke(S_OK, environment.get());
  });
  return S_OK;
}

// For the tests: how often the engine was started, and the last start's profile folder and
// access option.
int STDAPICALLTYPE TestEngineLastStart(wchar_t* user_data_folder, int capacity,
                                       BOOL* exclusive_access) {
  const EngineStart& start = LastStart();
  // Copies at most capacity - 1 characters plus a terminator. Both pointers are used without
  // checks, so callers pass valid ones.
  lstrcpynW(user_data_folder, start.user_data_folder.c_str(), capacity);
  *exclusive_access = start.exclusive_access;
  return start.count;
}

// For the tests: the journal so far, one event a line (UTF-8); the full size is returned.
int STDAPICALLTYPE TestEngineJournal(char* buffer, int capacity) {
  std::lock_guard<std::mutex> guard(journal_lock);
  const std::string& journal = Journal();
  // Call it with a null buffer to learn the size, then with size + 1 to get the whole journal. One
  // place is kept for the terminator, so a capacity of 10 gives 9 bytes.
  if (buffer != nullptr && capacity > 0) {
    const std::size_t count = std::min(journal.size(), static_cast<std::size_t>(capacity - 1));
    std::copy(journal.begin(), journal.begin() + static_cast<std::ptrdiff_t>(count), buffer);
    buffer[count] = '\0';
  }
  return static_cast<int>(journal.size());
}

// For the tests: what a user or a page does, on the engine's thread. Commands:
//   navigate URL | new-window URL [post] | window-open-blank | context-menu [editable] |
//   select INDEX | key VIRTUAL_KEY [ctrl] [shift] [up|system|system-up] [repeat] |
//   host-call top|frame OBJECT METHOD [ARGUMENT...] | focus-away | focus-back |
//   window move|minimize|restore | process-failed browser|render|unresponsive
HRESULT STDAPICALLTYPE TestEngineCommand(const char* command) {
  // Runs at once, on the caller's thread. Any exception from parsing, such as a non-numeric index,
  // becomes E_INVALIDARG.
  if (command == nullptr) return E_POINTER;
  try {
    return RunCommand(Words(command));
  } catch (...) {
    return E_INVALIDARG;
  }
}

}  // extern "C"
