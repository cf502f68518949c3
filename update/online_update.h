// The online update as the main window runs it: a check at every showing of the window, on a
// worker thread; the announcement back on the UI thread; the refusals for a read-only
// executable or folder; the what's-new window; the download with its progress window; the
// replacement of the executable and the restart.
//
// One update at a time: a showing while a check, the what's-new window or a download is
// under way starts no second check (the next showing after it has ended checks again).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "payload/option_set.h"
#include "platform/http_client.h"
#include "update/update_check.h"
#include "update/update_ui.h"

namespace velumbra {

// Makes the HTTP client of one check or download, on its worker thread.
using UpdateTransport =
    std::function<std::unique_ptr<platform::HttpClient>(const std::string& user_agent)>;

class OnlineUpdate {
 public:
  // `executable_path` is the running executable, which a verified download replaces.
  OnlineUpdate(std::unique_ptr<UpdateUi> ui, const OptionSet& options, std::string executable_path,
               UpdateTransport transport = platform::CreateHttpClient);
  // Stops a running check or download and waits for its thread.
  ~OnlineUpdate();
  OnlineUpdate(const OnlineUpdate&) = delete;
  OnlineUpdate& operator=(const OnlineUpdate&) = delete;

  // CheckNewVersion: starts the check and returns at once.
  void CheckNewVersion();

 private:
  struct Shared;
  void NewVersionMessage(const UpdateOffer& offer);
  void DoUpdate(const UpdateOffer& offer);
  void Finished(const UpdateDownloadResult& result);
  void StartWorker(std::function<void()> work);

  const std::unique_ptr<UpdateUi> ui_;
  const OptionSet& options_;
  const std::string executable_path_;
  const UpdateTransport transport_;
  // What the worker and the tasks it sends to the UI thread share; a task that runs after
  // this object has gone finds it expired and does nothing.
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
  std::unique_ptr<UpdateProgressWindow> progress_window_;
};

}  // namespace velumbra
