#include "server/growing_thread_pool_posix.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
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

}  // namespace
}  // namespace velumbra
