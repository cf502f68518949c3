/*
 * Plays the desktop for update tests: work that the update code sends from any thread goes into a
 * locked queue, and RunUiUntil runs it on the test's thread, which was captured as the UI thread
 * when the desktop was made. RecordingUi and ProgressWindow write what they are shown into the
 * desktop's public fields, and each window call checks it is running on that thread. A progress
 * window exposes its Cancel handler through cancel until the window is destroyed. The desktop must
 * outlive every UI and window it hands out.
 */
#include "tests/unit/fake_update_desktop.h"

#include <gtest/gtest.h>

#include <chrono>

namespace velumbra::testing {
namespace {

// Applies to one whole RunUiUntil call, not to each task.
constexpr std::chrono::seconds kPatience{20};

}  // namespace

class FakeUpdateDesktop::ProgressWindow final : public UpdateProgressWindow {
 public:
  explicit ProgressWindow(FakeUpdateDesktop& desktop) : desktop_(desktop) {}
  // Clearing cancel keeps a test from pressing Cancel on a window that is already gone.
  ~ProgressWindow() override {
    desktop_.cancel = nullptr;
    ++desktop_.progress_windows_closed;
  }
  ProgressWindow(const ProgressWindow&) = delete;
  ProgressWindow& operator=(const ProgressWindow&) = delete;

  // The pair is recorded before after_progress runs, so that hook already sees the latest
  // progress.
  void SetProgress(std::uint64_t done, std::uint64_t total) override {
    desktop_.RequireUiThread("SetProgress");
    desktop_.progress.emplace_back(done, total);
    if (desktop_.after_progress) desktop_.after_progress();
  }

 private:
  FakeUpdateDesktop& desktop_;
};

class FakeUpdateDesktop::RecordingUi final : public UpdateUi {
 public:
  explicit RecordingUi(FakeUpdateDesktop& desktop) : desktop_(desktop) {}

  // Any thread may call this; the task runs only when the test thread runs RunUiUntil.
  void RunOnUiThread(std::function<void()> task) override { desktop_.Post(std::move(task)); }
  void ShowWarning(const std::string& text, const std::string& caption) override {
    desktop_.RequireUiThread("ShowWarning");
    desktop_.warnings.push_back({text, caption});
  }
  void Quit() override {
    desktop_.RequireUiThread("Quit");
    ++desktop_.quits;
  }
  void ShowWhatsNew(const WhatsNewTexts& texts) override {
    desktop_.RequireUiThread("ShowWhatsNew");
    desktop_.whats_new.push_back(texts);
    if (desktop_.while_whats_new_is_up) desktop_.while_whats_new_is_up();
  }
  std::unique_ptr<UpdateProgressWindow> ShowProgress(const UpdateProgressTexts& texts,
                                                     std::function<void()> on_cancel) override {
    desktop_.RequireUiThread("ShowProgress");
    desktop_.progress_captions.push_back(texts.caption);
    // A newer progress window replaces the earlier window's Cancel handler.
    desktop_.cancel = std::move(on_cancel);
    return std::make_unique<ProgressWindow>(desktop_);
  }
  void Restart() override {
    desktop_.RequireUiThread("Restart");
    ++desktop_.restarts;
  }

 private:
  FakeUpdateDesktop& desktop_;
};

std::unique_ptr<UpdateUi> FakeUpdateDesktop::Ui() { return std::make_unique<RecordingUi>(*this); }

void FakeUpdateDesktop::RequireUiThread(const char* call) const {
  if (std::this_thread::get_id() != ui_thread_) {
    // ADD_FAILURE does not stop the test, so the call still goes ahead and is recorded.
    ADD_FAILURE() << call << " called off the UI thread";
  }
}

void FakeUpdateDesktop::Post(std::function<void()> task) {
  {
    const std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  // Notifies after releasing the lock, so the waiting thread can take the lock as soon as it
  // wakes.
  posted_.notify_all();
}

bool FakeUpdateDesktop::RunUiUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + kPatience;
  // done is checked before every task, so it returns true at once when done already holds, and it
  // leaves later tasks queued. With three tasks where done holds after the second, WaitingTasks
  // then reports 1.
  while (!done()) {
    std::function<void()> task;
    {
      std::unique_lock lock(mutex_);
      // Returns false only if the queue stays empty until the deadline; done is not checked again
      // at that point.
      if (!posted_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) return false;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    // Runs outside the lock, so a task can Post further tasks without deadlock.
    task();
  }
  return true;
}

std::size_t FakeUpdateDesktop::WaitingTasks() const {
  const std::lock_guard lock(mutex_);
  return tasks_.size();
}

}  // namespace velumbra::testing
