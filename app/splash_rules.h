// The splash window's rules: whether it is shown, its size and texts, and when its
// one-second timer closes it. The GUI layer owns the window and the timer and passes the
// time elapsed since the splash appeared, measured on a monotonic clock.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "payload/option_set.h"

namespace velumbra {

inline constexpr std::chrono::milliseconds kSplashTickInterval{1000};
// The splash closes at the first tick later than this, loaded page or not.
inline constexpr std::chrono::milliseconds kSplashLongestShow{20000};

// Shown when configured and not yet shown in this run (Showed_Flash).
bool ShouldShowSplash(const OptionSet& options, bool showed_flash);

struct SplashWindowSize {
  int width = 0;
  int height = 0;

  bool operator==(const SplashWindowSize&) const = default;
};

// Outer size: the primary screen's size times EX_SplashScale div 100, truncated. The scale is
// held to 1..100 so the window is never empty, negative or larger than the screen.
SplashWindowSize SplashSizeFor(int screen_width, int screen_height, std::int32_t splash_scale);

struct SplashTexts {
  std::string caption;  // EX_Splash_Title
  std::string detail;   // Label_SoftWareName: EX_Splash_Detail
  std::string version;  // Label_Version: "v" + EX_Version

  bool operator==(const SplashTexts&) const = default;
};

SplashTexts SplashTextsFor(const OptionSet& options);

// Timer1's countdown from FormShow on: each tick first closes when the page has loaded and
// Delay is at most 0, then counts Delay down, then closes once the longest show has passed.
// With a delay of D the splash closes at the first tick that is at least the (D+1)-th and
// comes after the page has loaded.
class SplashCountdown {
 public:
  explicit SplashCountdown(std::int32_t splash_delay) : delay_(splash_delay) {}

  // One timer tick. True: close the splash now.
  bool Tick(bool page_loaded, std::chrono::milliseconds elapsed_since_show);

  std::int32_t Delay() const { return delay_; }

 private:
  std::int32_t delay_;
};

}  // namespace velumbra
