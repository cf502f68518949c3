// The desktop as the online update sees it (UpdateUi), for its tests. The test's own thread
// plays the UI thread: RunUiUntil runs the tasks the update sends there, in order. What the
// update showed and asked for is recorded for the test to read on that thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "update/update_ui.h"

namespace velumbra::testing {

class FakeUpdateDesktop {
 public:
  struct Warning {
    std::string text;
    std::string caption;
    bool operator==(const Warning&) const = default;
    friend void PrintTo(const Warning& warning, std::ostream* out) {
      *out << warning.caption << ": " << warning.text;
    }
  };

  // An UpdateUi that reports here; the desktop must outlive it.
  std::unique_ptr<UpdateUi> Ui();

  // Runs the tasks sent to the UI thread until `done` holds; false when it does not within 20
  // seconds.
  bool RunUiUntil(const std::function<bool()>& done);
  // Tasks sent but not run yet.
  std::size_t WaitingTasks() const;

  std::vector<Warning> warnings;
  std::vector<WhatsNewTexts> whats_new;
  std::vector<std::string> progress_captions;                     // one per progress window shown
  std::vector<std::pair<std::uint64_t, std::uint64_t>> progress;  // done, total
  int progress_windows_closed = 0;
  std::function<void()> cancel;  // the open progress window's Cancel button
  int quits = 0;
  int restarts = 0;

  // Run while the what's-new window is up, and after each progress shown.
  std::function<void()> while_whats_new_is_up;
  std::function<void()> after_progress;

 private:
  class RecordingUi;
  class ProgressWindow;
  void Post(std::function<void()> task);
  // As on a real desktop, windows and the loop are only for the UI thread: the test's thread.
  void RequireUiThread(const char* call) const;

  const std::thread::id ui_thread_ = std::this_thread::get_id();

  mutable std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace velumbra::testing
