// Threads for work that may wait (the disk, a handler's lock), so that it never holds up the
// few threads that watch all of the server's connections. A job starts at once: on an idle
// thread, or on a new one when every thread is busy, so no job ever waits behind another.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace velumbra {

class GrowingThreadPool {
 public:
  using Job = std::function<void()>;

  // Threads idle for `idle_time` end; `stack_size` bytes of stack each, small enough for
  // thousands of them in a 32-bit process.
  explicit GrowingThreadPool(std::chrono::milliseconds idle_time = std::chrono::seconds(30),
                             std::size_t stack_size = std::size_t{512} << 10);
  ~GrowingThreadPool();  // closes
  GrowingThreadPool(const GrowingThreadPool&) = delete;
  GrowingThreadPool& operator=(const GrowingThreadPool&) = delete;

  // Starts `job` on an idle or a new thread. Once closed, or when the system gives no thread
  // and none is left to take it, the job runs on the calling thread before Run returns.
  void Run(Job job);

  // Lets the jobs started so far finish and ends every thread; later jobs run on their callers.
  void Close();

  std::size_t ThreadCount();      // threads alive now, busy or idle
  std::size_t IdleThreadCount();  // of those, the ones waiting for a job

 private:
  static void* ThreadMain(void* pool);
  void Work();
  bool StartThread();  // under lock_

  const std::chrono::milliseconds idle_time_;
  const std::size_t stack_size_;
  std::mutex lock_;
  std::condition_variable job_waiting_;
  std::condition_variable thread_ended_;
  std::deque<Job> jobs_;     // started, not yet taken by a thread
  std::size_t threads_ = 0;  // alive
  std::size_t idle_ = 0;     // alive and waiting for a job
  bool closed_ = false;
};

}  // namespace velumbra
