#include "server/run_segment.h"

#include <cstdio>
#include <random>

namespace velumbra {
namespace {

std::string& ProcessRunSegment() {
  static std::string segment;
  return segment;
}

// A seed that changes with every millisecond of the reading, as a clock-seeded generator does.
std::uint32_t SeedFrom(const LocalDateTime& time) {
  std::seed_seq seq{time.year,   time.month,  time.day,        time.hour,
                    time.minute, time.second, time.millisecond};
  std::uint32_t seed = 0;
  seq.generate(&seed, &seed + 1);
  return seed;
}

}  // namespace

std::string FormatRunSegment(const LocalDateTime& time, int random_0_to_99) {
  char text[40];
  const int length = std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d%03d%d", time.year,
                                   time.month, time.day, time.hour, time.minute, time.second,
                                   time.millisecond, random_0_to_99);
  return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

const std::string& MakeRunSegment(const LocalClock& clock) {
  const LocalDateTime now = clock();
  std::minstd_rand generator(SeedFrom(now));
  std::uniform_int_distribution<int> draw(0, 99);
  ProcessRunSegment() = FormatRunSegment(now, draw(generator));
  return ProcessRunSegment();
}

const std::string& RunSegment() { return ProcessRunSegment(); }

}  // namespace velumbra
