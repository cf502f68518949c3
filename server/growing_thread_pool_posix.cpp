#include "server/growing_thread_pool_posix.h"

#include <pthread.h>

#include <utility>

namespace velumbra {

GrowingThreadPool::GrowingThreadPool(std::chrono::milliseconds idle_time, std::size_t stack_size)
    : idle_time_(idle_time), stack_size_(stack_size) {}

GrowingThreadPool::~GrowingThreadPool() { Close(); }

void GrowingThreadPool::Run(Job job) {
  {
    std::unique_lock guard(lock_);
    if (!closed_) {
      jobs_.push_back(std::move(job));
      if (jobs_.size() <= idle_) {  // a waiting thread is free for every job queued
        job_waiting_.notify_one();
        return;
      }
      if (StartThread() || threads_ > 0) return;  // a busy thread takes it when it is free
      job = std::move(jobs_.back());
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

void GrowingThreadPool::Work() {
  std::unique_lock guard(lock_);
  for (;;) {
    if (!jobs_.empty()) {
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      guard.unlock();
      job();
      job = nullptr;  // what the job held goes before the thread counts as idle
      guard.lock();
      continue;
    }
    if (closed_) break;
    ++idle_;
    const bool woken =
        job_waiting_.wait_for(guard, idle_time_, [this] { return !jobs_.empty() || closed_; });
    --idle_;
    if (!woken) break;  // idle too long
  }
  --threads_;
  // Notified under the lock: once Close() sees no thread left, this one touches nothing more.
  thread_ended_.notify_all();
}

}  // namespace velumbra
