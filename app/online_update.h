// The online update as the main window runs it: a check at every showing of the window, on a
// worker thread; the new-version message back to the UI thread; the refusals for a read-only
// executable or folder; the what's-new window; the download with its progress window; the
// replacement of the executable and the request to restart.
//
// One update at a time: a showing while a check, the what's-new window or a download is
// under way starts no second check (the next showing after it has ended checks again).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/desktop_toolkit.h"
#include "payload/option_set.h"
#include "update/update_check.h"

namespace velumbra {

class OnlineUpdate {
 public:
  // `restart` is called on the UI thread once the new executable is in place; the session
  // then ends the message loop and starts it again.
  OnlineUpdate(DesktopToolkit& toolkit, const OptionSet& options, std::string executable_path,
               std::function<void()> restart);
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

  DesktopToolkit& toolkit_;
  const OptionSet& options_;
  const std::string executable_path_;
  std::function<void()> restart_;
  // What the worker and the posted handlers share; a handler that runs after this object
  // has gone finds it expired and does nothing.
  std::shared_ptr<Shared> shared_;
  std::thread worker_;
  std::unique_ptr<UpdateProgressWindow> progress_window_;
};

}  // namespace velumbra
