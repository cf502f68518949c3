/*
 * Drives ChangeDebounce with simulated clock times, so no test waits in real time. ReloadsFor
 * replays sorted change times into Note and polls TakeDue every 10 ms, so reload times fall on
 * that grid. A burst should give one reload 100 ms after its last change, a steady stream still
 * reloads within the 1000 ms limit, and TimeLeft reports the wait until the next reload.
 */
#include "tools/packer/change_debounce.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velumbra::packer {
namespace {

using std::chrono::milliseconds;

// Changes at the given times (ms); the times at which a reload is due, asked every 10 ms.
std::vector<int> ReloadsFor(const std::vector<int>& changes, int until) {
  ChangeDebounce debounce(milliseconds(100), milliseconds(1000));
  const ChangeDebounce::Clock::time_point zero{};
  std::vector<int> reloads;
  std::size_t next = 0;
  for (int now = 0; now <= until; now += 10) {
    // Changes up to this tick are noted before polling, so a change at the same time as a poll
    // counts toward that poll.
    while (next < changes.size() && changes[next] <= now)
      debounce.Note(zero + milliseconds(changes[next++]));
    if (debounce.TakeDue(zero + milliseconds(now))) reloads.push_back(now);
  }
  return reloads;
}

TEST(ChangeDebounceTest, ABurstGivesOneReloadAQuietPeriodAfterItsLastChange) {
  struct Case {
    std::string what;
    std::vector<int> changes;
    std::vector<int> reloads;
  };
  // In "two bursts apart" the bursts end at 20 and 530, so the reloads are due 100 ms later, at
  // 120 and 630.
  const std::vector<Case> cases = {
      {"nothing changed", {}, {}},
      {"one write", {50}, {150}},
      {"an editor saving five files", {0, 10, 20, 30, 40}, {140}},
      {"two bursts apart", {0, 20, 500, 530}, {120, 630}},
      {"a write every 50 ms for 2 s shows at least every second",
       [] {
         // Writes at 0, 50, ..., 1950 never leave 100 ms of quiet, so the first reload comes from
         // the 1000 ms limit at 1000 and the last comes 100 ms after 1950, at 2050.
         std::vector<int> every;
         for (int t = 0; t < 2000; t += 50) every.push_back(t);
         return every;
       }(),
       {1000, 2050}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReloadsFor(c.changes, 3000), c.reloads) << c.what;
}

TEST(ChangeDebounceTest, TimeLeftTellsTheLoopHowLongToWait) {
  ChangeDebounce debounce(milliseconds(100), milliseconds(1000));
  const ChangeDebounce::Clock::time_point zero{};
  EXPECT_FALSE(debounce.TimeLeft(zero).has_value());
  debounce.Note(zero + milliseconds(10));
  // Noted at 10, so the reload is due at 110; at 30 that leaves 80 ms.
  EXPECT_EQ(debounce.TimeLeft(zero + milliseconds(30)), milliseconds(80));
  // Past the due time the wait is zero, not negative.
  EXPECT_EQ(debounce.TimeLeft(zero + milliseconds(200)), milliseconds(0));
  EXPECT_TRUE(debounce.TakeDue(zero + milliseconds(200)));
  // TakeDue cleared the pending change, so there is nothing left to wait for.
  EXPECT_FALSE(debounce.TimeLeft(zero + milliseconds(200)).has_value());
}

}  // namespace
}  // namespace velumbra::packer
