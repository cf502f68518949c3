#include "server/growing_thread_pool_posix.h"

#include <pthread.h>

#include <algorithm>
#include <utility>

namespace velumbra {

GrowingThreadPool::GrowingThreadPool(std::chrono::milliseconds idle_time, std::size_t stack_size,
                                     std::size_t most_threads,
                                     std::chrono::milliseconds settle_time,
                                     std::function<void()> on_settled)
    : idle_time_(idle_time),
      stack_size_(stack_size),
      most_threads_(std::max<std::size_t>(most_threads, 1)),
      settle_time_(settle_time),
      on_settled_(std::move(on_settled)) {}

GrowingThreadPool::~GrowingThreadPool() { Close(); }

void GrowingThreadPool::Run(const std::string& key, Job job) {
  {
    std::unique_lock guard(lock_);
    if (!closed_) {
      jobs_.push_back({key, std::move(job)});
      worked_since_settled_ = true;
      // One idle thread is enough: any of them may take any job its key's share lets start.
      if (idle_ > 0) job_waiting_.notify_one();
      if (jobs_.size() <= idle_) return;  // a waiting thread is free for every job queued
      if (threads_ < most_threads_ && StartThread()) return;
      if (threads_ > 0) return;  // a busy thread takes it when it is free
      job = std::move(jobs_.back().job);
      jobs_.pop_back();
    }
  }
  job();
}

void GrowingThreadPool::Close() {
  std::unique_lock guard(lock_);
  closed_ = true;
  job_waiting_.notify_all();
  thread_ended_.wait(guard, [this] { return threads_ == 0; });
}

std::size_t GrowingThreadPool::ThreadCount() {
  const std::lock_guard guard(lock_);
  return threads_;
}

std::size_t GrowingThreadPool::IdleThreadCount() {
  const std::lock_guard guard(lock_);
  return idle_;
}

bool GrowingThreadPool::StartThread() {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  pthread_attr_setstacksize(&attributes, stack_size_);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const bool started = pthread_create(&thread, &attributes, &ThreadMain, this) == 0;
  pthread_attr_destroy(&attributes);
  if (started) ++threads_;
  return started;
}

void* GrowingThreadPool::ThreadMain(void* pool) {
  static_cast<GrowingThreadPool*>(pool)->Work();
  return nullptr;
}

bool GrowingThreadPool::MayStart(const std::string& key) const {
  if (key.empty()) return true;
  const auto running = running_.find(key);
  return running == running_.end() || running->second < std::max<std::size_t>(most_threads_ / 2, 1);
}

bool GrowingThreadPool::TakeJob(Queued& taken) {
  const auto next = std::find_if(jobs_.begin(), jobs_.end(),
                                 [this](const Queued& queued) { return MayStart(queued.key); });
  if (next == jobs_.end()) return false;
  taken = std::move(*next);
  jobs_.erase(next);
  if (!taken.key.empty()) ++running_[taken.key];
  return true;
}

bool GrowingThreadPool::WaitForJob(std::unique_lock<std::mutex>& guard) {
  const auto idle_since = std::chrono::steady_clock::now();
  const auto ready = [this] {
    return std::any_of(jobs_.begin(), jobs_.end(),
                       [this](const Queued& queued) { return MayStart(queued.key); }) ||
           (closed_ && jobs_.empty());
  };
  ++idle_;
  bool woken = false;
  for (;;) {
    woken = job_waiting_.wait_for(guard, std::min(settle_time_, idle_time_), ready);
    if (woken) break;
    if (worked_since_settled_ && idle_ == threads_) {  // the pool has drained
      worked_since_settled_ = false;
      if (on_settled_) {
        guard.unlock();
        on_settled_();
        guard.lock();
      }
      continue;
    }
    if (std::chrono::steady_clock::now() - idle_since >= idle_time_) break;
  }
  --idle_;
  return woken;
}

void GrowingThreadPool::Work() {
  std::unique_lock guard(lock_);
  for (;;) {
    Queued taken;
    if (TakeJob(taken)) {
      guard.unlock();
      taken.job();
      taken.job = nullptr;  // what the job held goes before the thread counts as idle
      guard.lock();
      if (!taken.key.empty() && --running_[taken.key] == 0) running_.erase(taken.key);
      // A job of that key may start now; this thread looks first, an idle one as well.
      if (!jobs_.empty()) job_waiting_.notify_one();
      continue;
    }
    if (closed_ && jobs_.empty()) break;
    if (!WaitForJob(guard)) break;  // idle too long
  }
  --threads_;
  // Notified under the lock: once Close() sees no thread left, this one touches nothing more.
  thread_ended_.notify_all();
}

}  // namespace velumbra
