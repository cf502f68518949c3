#include "toolkit/gtk/web_context_gtk.h"

#include <chrono>
#include <map>
#include <utility>

#include "platform/child_processes.h"

namespace velumbra {

namespace {

// How long an ending view waits for the engine's storage process to go.
constexpr std::chrono::milliseconds kStorageProcessEndLimit{3000};

// The name the engine gives its storage and network process.
constexpr const char* kStorageProcessName = "WebKitNetwork";

}  // namespace

WebKitWebContext* WebContextFor(const std::string& folder, bool private_mode) {
  static std::map<std::pair<std::string, bool>, WebKitWebContext*> contexts;
  auto& context = contexts[{folder, private_mode}];
  if (context != nullptr) return context;
  WebKitWebsiteDataManager* manager = nullptr;
  if (private_mode || folder.empty()) {
    manager = webkit_website_data_manager_new_ephemeral();
  } else {
    // The engine's own layout: the profile lives in the subfolder EBWebView.
    const std::string profile = folder + "/EBWebView";
    const std::string cache = profile + "/Cache";
    manager = webkit_website_data_manager_new("base-data-directory", profile.c_str(),
                                              "base-cache-directory", cache.c_str(), nullptr);
    // Cookies are kept only in memory unless a file is given.
    webkit_cookie_manager_set_persistent_storage(
        webkit_website_data_manager_get_cookie_manager(manager),
        (profile + "/cookies.sqlite").c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  }
  context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  return context;
}

// The engine's storage and network process goes on with what the page asked of it after the
// page is gone, and writes into a profile folder deleted meanwhile. The profile is let go
// only once that process has ended, as the other platform's engine lets go of its folder
// when its browser process ends.
void EndStorageProcesses() {
  platform::EndChildProcesses(kStorageProcessName, kStorageProcessEndLimit);
}

}  // namespace velumbra
