#include "toolkit/win32/webview2_environments_win32.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>
#include <vector>

namespace velumbra {

namespace {

using webview2::ComPtr;
namespace wv = webview2;

struct SharedEnvironment {
  unsigned id = 0;
  bool exclusive = false;
  ComPtr<wv::ICoreWebView2Environment> environment;  // empty while it is being made
  bool reports_exit = false;
  std::vector<EnvironmentReady> waiting;
  int users = 0;
  bool reserved = false;  // started ahead of its first control, which takes this count over
};

// Only the UI thread, which runs every engine call and callback, touches these.
struct EnvironmentTable {
  unsigned last_id = 0;
  std::map<std::string, SharedEnvironment> in_use;
  // Given up by all their controls; their browser processes have not reported their end.
  std::multimap<std::string, ComPtr<wv::ICoreWebView2Environment>> ending;
};

// Never destroyed: at the process's end the engine's library may be gone before the
// environments it made could be released.
EnvironmentTable& Table() {
  static auto* table = new EnvironmentTable();
  return *table;
}

void Ended(const std::string& folder, wv::ICoreWebView2Environment* environment) {
  auto& ending = Table().ending;
  const auto [first, last] = ending.equal_range(folder);
  const auto found = std::find_if(
      first, last, [environment](const auto& entry) { return entry.second.get() == environment; });
  if (found != last) ending.erase(found);
  ForgetWebView2Environment(folder, environment);
}

// Whether the environment will say when its browser process has ended.
bool WatchBrowserProcess(const std::string& folder,
                         const ComPtr<wv::ICoreWebView2Environment>& environment) {
  const auto environment5 = environment.As<wv::ICoreWebView2Environment5>();
  if (!environment5) return false;
  wv::ICoreWebView2Environment* watched = environment.get();
  auto exited = wv::MakeCallback<wv::ICoreWebView2BrowserProcessExitedEventHandler,
                                 wv::ICoreWebView2Environment*,
                                 wv::ICoreWebView2BrowserProcessExitedEventArgs*>(
      [folder, watched](wv::ICoreWebView2Environment*,
                        wv::ICoreWebView2BrowserProcessExitedEventArgs*) {
        Ended(folder, watched);
        return S_OK;
      });
  EventRegistrationToken token{};
  return SUCCEEDED(environment5->add_BrowserProcessExited(exited.get(), &token));
}

void Created(const std::string& folder, unsigned id, HRESULT result,
             wv::ICoreWebView2Environment* made) {
  auto& in_use = Table().in_use;
  const auto found = in_use.find(folder);
  if (found == in_use.end() || found->second.id != id) return;  // given up meanwhile
  std::vector<EnvironmentReady> waiting = std::move(found->second.waiting);
  found->second.waiting.clear();
  const auto environment = ComPtr<wv::ICoreWebView2Environment>::Share(made);
  const HRESULT outcome = FAILED(result) ? result : (environment ? S_OK : E_POINTER);
  if (FAILED(outcome)) {
    in_use.erase(found);
  } else {
    found->second.environment = environment;
    found->second.reports_exit = WatchBrowserProcess(folder, environment);
  }
  for (const EnvironmentReady& ready : waiting) ready(outcome, environment);
}

// Enters `folder` in the table with one user and starts its environment: the entry's id, or 0
// when the start failed at once.
unsigned StartShared(const std::string& folder, bool exclusive, const EnvironmentStart& start,
                     EnvironmentReady ready) {
  auto& table = Table();
  const unsigned id = ++table.last_id;
  SharedEnvironment& shared = table.in_use[folder];
  shared.id = id;
  shared.exclusive = exclusive;
  shared.users = 1;
  shared.waiting.push_back(std::move(ready));
  auto completed = wv::MakeCallback<wv::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler,
                                    HRESULT, wv::ICoreWebView2Environment*>(
      [folder, id](HRESULT result, wv::ICoreWebView2Environment* environment) {
        Created(folder, id, result, environment);
        return S_OK;
      });
  if (FAILED(start(completed.get()))) {
    table.in_use.erase(folder);
    return 0;
  }
  return id;
}

}  // namespace

WebView2EnvironmentUse::~WebView2EnvironmentUse() {
  auto& table = Table();
  const auto found = table.in_use.find(folder_);
  if (found == table.in_use.end() || found->second.id != id_) return;
  if (--found->second.users > 0) return;
  if (found->second.environment && found->second.reports_exit) {
    table.ending.emplace(folder_, found->second.environment);
  }
  table.in_use.erase(found);
}

std::unique_ptr<WebView2EnvironmentUse> AcquireWebView2Environment(const std::string& folder,
                                                                   bool exclusive,
                                                                   const EnvironmentStart& start,
                                                                   EnvironmentReady ready) {
  auto& table = Table();
  if (const auto found = table.in_use.find(folder); found != table.in_use.end()) {
    SharedEnvironment& shared = found->second;
    if (shared.exclusive != exclusive) {
      throw std::logic_error("The browsers on one profile folder must share its options");
    }
    if (shared.reserved) {
      shared.reserved = false;
    } else {
      ++shared.users;
    }
    auto use = std::make_unique<WebView2EnvironmentUse>(folder, shared.id);
    if (shared.environment) {
      const auto environment = shared.environment;
      ready(S_OK, environment);
    } else {
      shared.waiting.push_back(std::move(ready));
    }
    return use;
  }
  const unsigned id = StartShared(folder, exclusive, start, std::move(ready));
  if (id == 0) return nullptr;
  return std::make_unique<WebView2EnvironmentUse>(folder, id);
}

void ReserveWebView2Environment(const std::string& folder, bool exclusive,
                                const EnvironmentStart& start) {
  auto& in_use = Table().in_use;
  if (in_use.contains(folder)) return;
  const unsigned id = StartShared(folder, exclusive, start,
                                  [](HRESULT, const ComPtr<wv::ICoreWebView2Environment>&) {});
  // A start that failed at once, or whose failure came back already, left nothing to reserve.
  if (const auto found = in_use.find(folder); found != in_use.end() && found->second.id == id) {
    found->second.reserved = true;
  }
}

bool WebView2EnvironmentHolds(const std::string& folder) {
  const auto& table = Table();
  const auto found = table.in_use.find(folder);
  return (found != table.in_use.end() && found->second.environment && found->second.reports_exit) ||
         table.ending.contains(folder);
}

void ForgetWebView2Environment(const std::string& folder,
                               wv::ICoreWebView2Environment* environment) {
  auto& in_use = Table().in_use;
  const auto found = in_use.find(folder);
  if (found == in_use.end() || found->second.environment.get() != environment) return;
  // The exit handler stays with the environment: it may be the caller.
  in_use.erase(found);
}

}  // namespace velumbra
