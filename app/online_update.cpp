#include "app/online_update.h"

#include <chrono>

#include "app/update_texts.h"
#include "extras/file_probes.h"
#include "extras/file_version.h"
#include "extras/log_file.h"
#include "platform/http_client.h"

namespace velumbra {
namespace {

// The user agent the update client sends.
constexpr const char* kUpdateUserAgent = "s";

// The update's log points pass logging off, as every log point of the shell does.
void LogUpdateLine(const std::string& line) { LogMessage(line, false); }

}  // namespace

struct OnlineUpdate::Shared {
  OnlineUpdate* owner = nullptr;  // valid while the object lives
  std::atomic<bool> busy{false};
  std::atomic<bool> stop{false};
  std::mutex progress_mutex;
  std::uint64_t done = 0;
  std::uint64_t total = 0;
  bool progress_posted = false;
};

OnlineUpdate::OnlineUpdate(DesktopToolkit& toolkit, const OptionSet& options,
                           std::string executable_path, std::function<void()> restart)
    : toolkit_(toolkit),
      options_(options),
      executable_path_(std::move(executable_path)),
      restart_(std::move(restart)),
      shared_(std::make_shared<Shared>()) {
  shared_->owner = this;
}

OnlineUpdate::~OnlineUpdate() {
  shared_->stop = true;
  if (worker_.joinable()) worker_.join();
  progress_window_.reset();
}

void OnlineUpdate::StartWorker(std::function<void()> work) {
  if (worker_.joinable()) worker_.join();  // the previous worker has posted its last word
  worker_ = std::thread(std::move(work));
}

void OnlineUpdate::CheckNewVersion() {
  if (shared_->busy.exchange(true)) return;  // one update at a time
  const std::weak_ptr<Shared> weak = shared_;
  StartWorker([this, weak, update_url = options_.EX_Update_URL,
               key_text = options_.EX_Update_PublicKey, executable = executable_path_] {
    const auto shared = weak.lock();
    const auto client = platform::CreateHttpClient(kUpdateUserAgent);
    const UpdateCheckResult result =
        CheckForUpdate(*client, update_url, UpdateKeyFromText(key_text),
                       GetFileVersionString(executable), &shared->stop);
    LogUpdateLine(result.log_line);
    if (!result.offer || shared->stop) {
      shared->busy = false;
      return;
    }
    toolkit_.PostNewVersionMessage([weak, offer = *result.offer] {
      if (const auto alive = weak.lock(); alive && alive->owner) {
        alive->owner->NewVersionMessage(offer);
      }
    });
  });
}

// The install step, on the UI thread.
void OnlineUpdate::NewVersionMessage(const UpdateOffer& offer) {
  // Without these checks the replacement would fail and the update be offered at every start.
  if (IsFileReadOnly(executable_path_)) {
    toolkit_.ShowMessage(MessageKind::Warning, kReadOnlyExecutableMessage, kUpdateWarningCaption);
    toolkit_.QuitSoon();
    return;  // busy stays set: the application is ending
  }
  if (!IsExeFolderWritable()) {
    toolkit_.ShowMessage(MessageKind::Warning, kUnwritableFolderMessage, kUpdateWarningCaption);
    toolkit_.QuitSoon();
    return;
  }
  const WhatsNewTexts texts = WhatsNewTextsFor(
      options_.EX_Language_ID, GetFileVersionString(executable_path_), offer.display, offer.notes);
  toolkit_.ShowWhatsNew(DescribeWhatsNew(options_, texts));
  DoUpdate(offer);
}

void OnlineUpdate::DoUpdate(const UpdateOffer& offer) {
  const std::weak_ptr<Shared> weak = shared_;
  progress_window_ = toolkit_.ShowUpdateProgress(DescribeUpdateProgress(options_), [weak] {
    if (const auto alive = weak.lock()) alive->stop = true;
  });
  shared_->stop = false;
  StartWorker([this, weak, offer, executable = executable_path_] {
    const auto shared = weak.lock();
    const auto client = platform::CreateHttpClient(kUpdateUserAgent);
    // Progress goes to the UI thread at most once per posted message.
    auto on_progress = [this, &shared, weak](std::uint64_t done, std::uint64_t total) {
      std::lock_guard lock(shared->progress_mutex);
      shared->done = done;
      shared->total = total;
      if (!shared->progress_posted) {
        shared->progress_posted = true;
        toolkit_.PostNewVersionMessage([weak] {
          const auto alive = weak.lock();
          if (!alive || !alive->owner) return;
          std::uint64_t now_done = 0, now_total = 0;
          {
            std::lock_guard lock(alive->progress_mutex);
            alive->progress_posted = false;
            now_done = alive->done;
            now_total = alive->total;
          }
          if (alive->owner->progress_window_) {
            alive->owner->progress_window_->SetProgress(now_done, now_total);
          }
        });
      }
      return !shared->stop.load();
    };
    const UpdateDownloadResult result =
        DownloadAndInstallUpdate(*client, offer, executable, on_progress, &shared->stop);
    LogUpdateLine(result.log_line);
    toolkit_.PostNewVersionMessage([weak, result] {
      if (const auto alive = weak.lock(); alive && alive->owner) alive->owner->Finished(result);
    });
  });
}

void OnlineUpdate::Finished(const UpdateDownloadResult& result) {
  progress_window_.reset();
  if (result.status == UpdateStatus::kInstalled) {
    restart_();
    return;  // busy stays set: the application is ending
  }
  // Cancelled or failed: no update this time; the next showing checks again.
  shared_->busy = false;
}

}  // namespace velumbra
