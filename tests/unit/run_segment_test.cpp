#include "server/run_segment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace velumbra {
namespace {

TEST(RunSegmentTest, FormatsSeventeenDigitsThenTheNumberToNinetyNine) {
  struct Case {
    std::uint64_t digits;
    int random;
    const char* expected;
  };
  const Case cases[] = {
      {0, 0, "000000000000000000"},
      {12345, 7, "000000000000123457"},
      {20240102030405006, 7, "202401020304050067"},
      {99'999'999'999'999'999, 99, "9999999999999999999"},
      {10'000'000'000'000'000, 10, "1000000000000000010"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatRunSegment(c.digits, c.random), c.expected);
  }
}

bool AllDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// Hands out the given 64-bit values, one per draw, in the byte order the segment reads them.
RandomBytesSource Values(std::vector<std::uint64_t> values) {
  auto next = std::make_shared<std::size_t>(0);
  return [values = std::move(values), next](std::uint8_t* data, std::size_t size) {
    ASSERT_EQ(size, sizeof(std::uint64_t));
    ASSERT_LT(*next, values.size());
    std::memcpy(data, &values[(*next)++], size);
  };
}

TEST(RunSegmentTest, EveryDigitComesFromTheRandomSource) {
  struct Case {
    std::vector<std::uint64_t> draws;
    const char* expected;
  };
  const Case cases[] = {
      {{5, 7}, "000000000000000057"},
      {{100'000'000'000'000'123, 199}, "0000000000000012399"},
      // Draws from the uneven top of the 64-bit range are drawn again, so no digit is favoured.
      {{~0ULL, 42, ~0ULL - 10, 3}, "000000000000000423"},
  };
  for (const Case& c : cases) {
    const std::string segment = MakeRunSegment(Values(c.draws));
    EXPECT_EQ(segment, c.expected);
    EXPECT_EQ(RunSegment(), segment);
  }
}

TEST(RunSegmentTest, SystemSegmentsAreEighteenOrNineteenDigitsAndNeverRepeat) {
  std::set<std::string> seen;
  std::set<std::string> leading_digits;
  for (int i = 0; i < 500; ++i) {
    const std::string segment = MakeRunSegment();
    EXPECT_TRUE(segment.size() == 18 || segment.size() == 19) << segment;
    EXPECT_TRUE(AllDigits(segment)) << segment;
    EXPECT_EQ(RunSegment(), segment);
    seen.insert(segment);
    leading_digits.insert(segment.substr(0, 8));
  }
  // Made within the same few milliseconds, still all different, from their first digits on.
  EXPECT_EQ(seen.size(), 500u);
  EXPECT_EQ(leading_digits.size(), 500u);
}

}  // namespace
}  // namespace velumbra
