#include "app/splash_rules.h"

#include <algorithm>
#include <limits>

namespace velumbra {
namespace {

constexpr std::int32_t kSmallestScale = 1;
constexpr std::int32_t kLargestScale = 100;

int ScaledSide(int screen_side, std::int32_t scale) {
  return static_cast<int>(static_cast<std::int64_t>(std::max(screen_side, 0)) * scale / 100);
}

}  // namespace

bool ShouldShowSplash(const OptionSet& options, bool showed_flash) {
  return options.EX_Include_SplashForm && !showed_flash;
}

SplashWindowSize SplashSizeFor(int screen_width, int screen_height, std::int32_t splash_scale) {
  const std::int32_t scale = std::clamp(splash_scale, kSmallestScale, kLargestScale);
  return {ScaledSide(screen_width, scale), ScaledSide(screen_height, scale)};
}

SplashTexts SplashTextsFor(const OptionSet& options) {
  return {options.EX_Splash_Title, options.EX_Splash_Detail, "v" + options.EX_Version};
}

bool SplashCountdown::Tick(bool page_loaded, std::chrono::milliseconds elapsed_since_show) {
  if (page_loaded && delay_ <= 0) return true;
  // Stops at the lowest value rather than wrapping round to a large delay.
  if (delay_ > std::numeric_limits<std::int32_t>::min()) --delay_;
  return elapsed_since_show > kSplashLongestShow;
}

}  // namespace velumbra
