#include "server/growing_thread_pool_posix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <latch>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace velumbra {
namespace {

constexpr auto kLimit = std::chrono::seconds(30);  // a bound for a busy machine, never reached

TEST(GrowingThreadPoolTest, NoJobWaitsBehindAnother) {
  // Each job waits until all of them have started: they can only finish if every job got a
  // thread at once.
  constexpr int kJobs = 24;
  GrowingThreadPool pool;
  std::mutex lock;
  std::condition_variable changed;
  int started = 0;
  int saw_all = 0;
  for (int i = 0; i < kJobs; ++i) {
    pool.Run([&] {
      std::unique_lock guard(lock);
      ++started;
      changed.notify_all();
      if (changed.wait_for(guard, kLimit, [&] { return started == kJobs; })) ++saw_all;
    });
  }
  pool.Close();
  EXPECT_EQ(saw_all, kJobs);
}

// Waits until `condition` holds, within the limit.
template <typename Condition>
bool Eventually(Condition condition) {
  const auto end = std::chrono::steady_clock::now() + kLimit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

TEST(GrowingThreadPoolTest, JobsOneAfterAnotherReuseOneThreadThatEndsWhenIdle) {
  GrowingThreadPool pool(std::chrono::seconds(1));
  std::thread::id first;
  for (int i = 0; i < 20; ++i) {
    std::promise<std::thread::id> ran;
    pool.Run([&] { ran.set_value(std::this_thread::get_id()); });
    auto id = ran.get_future();
    ASSERT_EQ(id.wait_for(kLimit), std::future_status::ready);
    if (i == 0)
      first = id.get();
    else
      EXPECT_EQ(id.get(), first);
    ASSERT_TRUE(Eventually([&] { return pool.IdleThreadCount() == 1; }));
    EXPECT_EQ(pool.ThreadCount(), 1u);
  }
  EXPECT_TRUE(Eventually([&] { return pool.ThreadCount() == 0; }));
}

TEST(GrowingThreadPoolTest, CloseWaitsForJobsUnderWayAndLaterJobsRunOnTheirCaller) {
  GrowingThreadPool pool;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<bool> finished{false};
  pool.Run([&] {
    released.wait_for(kLimit);
    finished = true;
  });
  std::atomic<bool> finished_when_closed{false};
  std::thread closer([&] {
    pool.Close();
    finished_when_closed = finished.load();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // lets Close begin first
  release.set_value();
  closer.join();
  EXPECT_TRUE(finished_when_closed);
  EXPECT_EQ(pool.ThreadCount(), 0u);

  std::thread::id ran_on;
  pool.Run([&] { ran_on = std::this_thread::get_id(); });
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

// Jobs that each wait until released, counting how many run at once, per key.
class HeldJobs {
 public:
  GrowingThreadPool::Job Job(const std::string& key) {
    return [this, key] {
      std::unique_lock guard(lock_);
      ++running_[key];
      most_ = std::max(most_, ++all_);
      changed_.notify_all();
      changed_.wait_for(guard, kLimit, [&] { return released_; });
      --running_[key];
      --all_;
      ++finished_;
    };
  }
  // Waits until exactly `count` jobs of `key` are running.
  bool Running(const std::string& key, int count) {
    std::unique_lock guard(lock_);
    return changed_.wait_for(guard, kLimit, [&] { return running_[key] == count; });
  }
  int RunningNow(const std::string& key) {
    const std::lock_guard guard(lock_);
    return running_[key];
  }
  void Release() {
    const std::lock_guard guard(lock_);
    released_ = true;
    changed_.notify_all();
  }
  int most() {
    const std::lock_guard guard(lock_);
    return most_;
  }
  int finished() {
    const std::lock_guard guard(lock_);
    return finished_;
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::map<std::string, int> running_;
  int all_ = 0;
  int most_ = 0;
  int finished_ = 0;
  bool released_ = false;
};

TEST(GrowingThreadPoolTest, AtItsMostThreadsJobsWaitAndOneKeyHoldsHalfOfThem) {
  constexpr std::size_t kMost = 6;
  GrowingThreadPool pool(std::chrono::seconds(30), std::size_t{512} << 10, kMost);
  HeldJobs jobs;
  // A burst for one target takes half of the threads; the rest of it waits.
  for (int i = 0; i < 20; ++i) pool.Run("/burst", jobs.Job("/burst"));
  ASSERT_TRUE(jobs.Running("/burst", 3));
  // Jobs of other targets, and jobs without a key, still start at once.
  pool.Run("/page", jobs.Job("/page"));
  pool.Run("/other", jobs.Job("/other"));
  pool.Run(jobs.Job(""));
  EXPECT_TRUE(jobs.Running("/page", 1));
  EXPECT_TRUE(jobs.Running("/other", 1));
  EXPECT_TRUE(jobs.Running("", 1));
  EXPECT_EQ(jobs.RunningNow("/burst"), 3);
  EXPECT_EQ(pool.ThreadCount(), kMost);
  // Beyond the most threads, even a job without a key waits for a free one.
  pool.Run(jobs.Job("late"));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(jobs.RunningNow("late"), 0);
  jobs.Release();
  pool.Close();
  EXPECT_EQ(jobs.finished(), 24);
  EXPECT_EQ(jobs.most(), static_cast<int>(kMost));
}

TEST(GrowingThreadPoolTest, OnceTheWorkHasSettledItsCallbackRunsOnce) {
  // A burst's jobs wait until all of them are queued: a test thread held up between two Run
  // calls would otherwise see the pool settle in the middle of its burst.
  std::latch first_queued(1);
  std::latch second_queued(1);
  std::mutex lock;
  std::condition_variable changed;
  int settled = 0;
  GrowingThreadPool pool(std::chrono::seconds(30), std::size_t{512} << 10, 4,
                         std::chrono::milliseconds(50), [&] {
                           const std::lock_guard guard(lock);
                           ++settled;
                           changed.notify_all();
                         });
  for (int burst = 1; burst <= 2; ++burst) {
    std::latch& queued = burst == 1 ? first_queued : second_queued;
    for (int i = 0; i < 8; ++i) pool.Run([&queued] { queued.wait(); });
    queued.count_down();
    std::unique_lock guard(lock);
    ASSERT_TRUE(changed.wait_for(guard, kLimit, [&] { return settled == burst; }));
    // No work, no further call, however long the threads wait.
    EXPECT_FALSE(
        changed.wait_for(guard, std::chrono::milliseconds(300), [&] { return settled > burst; }));
  }
}

}  // namespace
}  // namespace velumbra
