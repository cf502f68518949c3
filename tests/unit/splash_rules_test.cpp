#include "app/splash_rules.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>

namespace velumbra {
namespace {

using std::chrono::milliseconds;

// Runs the countdown tick by tick (tick n at n seconds plus a little timer lateness) and
// returns the tick that closes the splash.
int ClosingTick(std::int32_t delay, int page_loaded_at_tick, int lateness_ms = 15) {
  SplashCountdown countdown(delay);
  for (int tick = 1; tick <= 100; ++tick) {
    const bool loaded = page_loaded_at_tick > 0 && tick >= page_loaded_at_tick;
    if (countdown.Tick(loaded, milliseconds(tick * 1000 + lateness_ms))) return tick;
  }
  return -1;
}

TEST(SplashCountdownTest, ClosesAfterDelayOnceThePageHasLoaded) {
  const struct {
    std::int32_t delay;
    int loaded_at;
    int closes_at;
  } cases[] = {
      {3, 1, 4},  // loaded before the first tick: fourth tick
      {3, 6, 6},  // loaded late: the first tick after loading
      {0, 1, 1},
      {0, 5, 5},
      {-7, 2, 2},  // negative delays behave like 0
      {1, 1, 2},
      {30, 1, 20},  // the delay runs past 20 seconds: the longest show wins
      {3, 0, 20},   // the page never loads
      {std::numeric_limits<std::int32_t>::min(), 3, 3},
      {std::numeric_limits<std::int32_t>::max(), 1, 20},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClosingTick(c.delay, c.loaded_at), c.closes_at)
        << "delay " << c.delay << ", loaded at tick " << c.loaded_at;
  }
}

TEST(SplashCountdownTest, LongestShowCountsOnlyOnceExceeded) {
  SplashCountdown countdown(100);
  EXPECT_FALSE(countdown.Tick(false, milliseconds(20000)));
  EXPECT_TRUE(countdown.Tick(false, milliseconds(20001)));
}

TEST(SplashCountdownTest, LowestDelayDoesNotWrap) {
  SplashCountdown countdown(std::numeric_limits<std::int32_t>::min());
  countdown.Tick(false, milliseconds(1000));
  EXPECT_EQ(countdown.Delay(), std::numeric_limits<std::int32_t>::min());
}

TEST(SplashWindowTest, SizeIsAShareOfTheScreen) {
  const struct {
    int width, height;
    std::int32_t scale;
    SplashWindowSize expected;
  } cases[] = {
      {1920, 1080, 50, {960, 540}},
      {1366, 768, 33, {450, 253}},  // truncated
      {1920, 1080, 100, {1920, 1080}},
      {1920, 1080, 0, {19, 10}},  // absent option: the smallest share, not an empty window
      {1920, 1080, -40, {19, 10}},
      {1920, 1080, 250, {1920, 1080}},  // never larger than the screen
      {1920, 1080, std::numeric_limits<std::int32_t>::max(), {1920, 1080}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplashSizeFor(c.width, c.height, c.scale), c.expected) << "scale " << c.scale;
  }
}

TEST(SplashWindowTest, ShownOnceWhenConfigured) {
  OptionSet options;
  EXPECT_FALSE(ShouldShowSplash(options, false));
  options.EX_Include_SplashForm = true;
  EXPECT_TRUE(ShouldShowSplash(options, false));
  EXPECT_FALSE(ShouldShowSplash(options, true));
}

TEST(SplashWindowTest, TextsComeFromTheOptions) {
  OptionSet options;
  options.EX_Splash_Title = "启动中";
  options.EX_Splash_Detail = "Demo Suite";
  options.EX_Version = "2.1.0";
  EXPECT_EQ(SplashTextsFor(options), (SplashTexts{"启动中", "Demo Suite", "v2.1.0"}));
  EXPECT_EQ(SplashTextsFor(OptionSet{}).version, "v");
}

}  // namespace
}  // namespace velumbra
