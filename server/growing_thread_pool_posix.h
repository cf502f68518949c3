// Threads for work that may wait (the disk, a handler's lock), so that it never holds up the
// few threads that watch all of the server's connections. A job starts on an idle thread, or
// on a new one while the pool is below its most threads; beyond that it waits in a queue taken
// in order, except that jobs of one key (a request's target) hold at most half of the threads:
// a burst for one target leaves the other half to everything else.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>

namespace velumbra {

class GrowingThreadPool {
 public:
  using Job = std::function<void()>;

  // Threads idle for `idle_time` end; `stack_size` bytes of stack each, small enough for
  // thousands of them in a 32-bit process; at most `most_threads` at once. Once every thread
  // has waited `settle_time` with nothing to do after some work, `on_settled` runs on one of
  // them (a place to give memory back after a burst).
  explicit GrowingThreadPool(std::chrono::milliseconds idle_time = std::chrono::seconds(30),
                             std::size_t stack_size = std::size_t{512} << 10,
                             std::size_t most_threads = std::numeric_limits<std::size_t>::max(),
                             std::chrono::milliseconds settle_time = std::chrono::seconds(1),
                             std::function<void()> on_settled = nullptr);
  ~GrowingThreadPool();  // closes
  GrowingThreadPool(const GrowingThreadPool&) = delete;
  GrowingThreadPool& operator=(const GrowingThreadPool&) = delete;

  // Starts `job` on an idle or a new thread, or queues it when the pool is at its most. Once
  // closed, or when the system gives no thread and none is left to take it, the job runs on
  // the calling thread before Run returns.
  void Run(Job job) { Run(std::string(), std::move(job)); }
  // The same for a job of `key`, which waits while jobs of that key hold half of the most
  // threads. An empty key has no share.
  void Run(const std::string& key, Job job);

  // Lets the jobs started or queued so far finish and ends every thread; later jobs run on
  // their callers.
  void Close();

  std::size_t ThreadCount();      // threads alive now, busy or idle
  std::size_t IdleThreadCount();  // of those, the ones waiting for a job

 private:
  struct Queued {
    std::string key;
    Job job;
  };

  static void* ThreadMain(void* pool);
  void Work();
  bool StartThread();           // under lock_
  bool TakeJob(Queued& taken);  // under lock_; false when none may start now
  bool WaitForJob(std::unique_lock<std::mutex>& guard);  // false once idle too long or closed
  bool MayStart(const std::string& key) const;           // under lock_

  const std::chrono::milliseconds idle_time_;
  const std::size_t stack_size_;
  const std::size_t most_threads_;
  const std::chrono::milliseconds settle_time_;
  const std::function<void()> on_settled_;
  std::mutex lock_;
  std::condition_variable job_waiting_;
  std::condition_variable thread_ended_;
  std::deque<Queued> jobs_;                               // started, not yet taken by a thread
  std::unordered_map<std::string, std::size_t> running_;  // keyed jobs under way, per key
  std::size_t threads_ = 0;                               // alive
  std::size_t idle_ = 0;                                  // alive and waiting for a job
  bool worked_since_settled_ = false;
  bool closed_ = false;
};

}  // namespace velumbra
