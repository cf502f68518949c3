#include "server/run_segment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace velumbra {
namespace {

TEST(RunSegmentTest, FormatsLocalTimeThenTheRandomNumber) {
  struct Case {
    LocalDateTime time;
    int random;
    const char* expected;
  };
  const Case cases[] = {
      {{2024, 1, 2, 3, 4, 5, 6}, 7, "202401020304050067"},
      {{2024, 1, 2, 3, 4, 5, 6}, 0, "202401020304050060"},
      {{2031, 12, 31, 23, 59, 59, 999},
       99,
       "20311231235959999"
       "99"},
      {{1999, 10, 9, 0, 0, 0, 50},
       10,
       "19991009000000050"
       "10"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatRunSegment(c.time, c.random), c.expected);
  }
}

bool AllDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

TEST(RunSegmentTest, MakesAProcessWideSegmentOfEighteenOrNineteenDigits) {
  LocalDateTime now{2025, 6, 7, 8, 9, 10, 11};
  const LocalClock clock = [&] { return now; };

  const std::string first = MakeRunSegment(clock);
  EXPECT_EQ(RunSegment(), first);
  now.millisecond = 12;
  const std::string second = MakeRunSegment(clock);

  for (const std::string& segment : {first, second}) {
    EXPECT_TRUE(segment.size() == 18 || segment.size() == 19) << segment;
    EXPECT_TRUE(AllDigits(segment)) << segment;
    EXPECT_EQ(segment.rfind("20250607080910", 0), 0u) << segment;
  }
  EXPECT_EQ(first.substr(0, 17), "20250607080910011");
  EXPECT_EQ(second.substr(0, 17), "20250607080910012");
  EXPECT_NE(first, second);
  EXPECT_EQ(RunSegment(), second);
}

TEST(RunSegmentTest, SystemClockSegmentStartsWithTheCurrentYear) {
  const LocalDateTime now = CurrentLocalDateTime();
  const std::string segment = MakeRunSegment();
  EXPECT_TRUE(segment.size() == 18 || segment.size() == 19) << segment;
  EXPECT_TRUE(AllDigits(segment)) << segment;
  // A start across New Year's midnight may see the next year.
  const int year = std::stoi(segment.substr(0, 4));
  EXPECT_TRUE(year == now.year || year == now.year + 1) << segment;
}

}  // namespace
}  // namespace velumbra
