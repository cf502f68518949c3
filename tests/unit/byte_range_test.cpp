#include "server/byte_range.h"

#include <gtest/gtest.h>

#include <string>

namespace velumbra {
namespace {

using Kind = ByteRangeDecision::Kind;

struct RangeCase {
  const char* header;
  std::uint64_t size;
  ByteRangeDecision expected;
};

ByteRangeDecision Whole() { return {Kind::kWhole}; }
ByteRangeDecision Part(std::uint64_t first, std::uint64_t last) {
  return {Kind::kPartial, first, last};
}
ByteRangeDecision Refused() { return {Kind::kUnsatisfiable}; }

TEST(ParseByteRangeTest, Cases) {
  const RangeCase cases[] = {
      // No usable range: the whole entry.
      {"", 1000, Whole()},
      {"Bytes=0-9", 1000, Whole()},
      {"BYTES=0-9", 1000, Whole()},
      {"items=0-9", 1000, Whole()},
      {" bytes=0-9", 1000, Whole()},
      {"", 0, Whole()},
      // First and last positions.
      {"bytes=500-", 1000, Part(500, 999)},
      {"bytes=0-0", 1000, Part(0, 0)},
      {"bytes=0-999", 1000, Part(0, 999)},
      {"bytes=999-999", 1000, Part(999, 999)},
      {"bytes=10-19", 1000, Part(10, 19)},
      // An end at or beyond the size is the last byte.
      {"bytes=990-1000", 1000, Part(990, 999)},
      {"bytes=0-99999999999", 1000, Part(0, 999)},
      // Suffix form: the last bytes.
      {"bytes=-500", 1000, Part(500, 999)},
      {"bytes=-1", 1000, Part(999, 999)},
      {"bytes=-1000", 1000, Part(0, 999)},
      {"bytes=-5000", 1000, Part(0, 999)},
      {"bytes=-0", 1000, Refused()},
      // A list of several ranges is not served as one of them: the whole entry.
      {"bytes=0-1,5-6", 1000, Whole()},
      {"bytes=0-1, 5-6", 1000, Whole()},
      {"bytes= 5 - 9 ", 1000, Part(5, 9)},
      // A start beyond 64 bits, or at 2^63 and past, lies beyond every entry.
      {"bytes=99999999999999999999-", 1000, Refused()},
      {"bytes=9223372036854775808-", 1000, Refused()},
      {"bytes=18446744073709551615-18446744073709551615", 1000, Refused()},
      {"bytes=0-99999999999999999999", 1000, Part(0, 999)},
      {"bytes=-99999999999999999999", 1000, Part(0, 999)},
      // Malformed ranges are refused, never served as some other range.
      {"bytes=abc-9", 1000, Refused()},
      {"bytes=5-abc", 1000, Refused()},
      {"bytes=abc-def", 1000, Refused()},
      {"bytes=-", 1000, Refused()},
      {"bytes=+5-9", 1000, Refused()},
      {"bytes=+5-10", 1000, Refused()},
      {"bytes=0x10-20", 1000, Refused()},
      {"bytes=0-9;x", 1000, Refused()},
      {"bytes=5", 1000, Refused()},
      {"bytes=bytes=5-9", 1000, Refused()},
      {"bytes=5-9-20", 1000, Refused()},
      {"bytes=0-1,x-6", 1000, Refused()},
      {"bytes=1e3-", 1000, Refused()},
      // Unsatisfiable.
      {"bytes=", 1000, Refused()},
      {"bytes=bytes=", 1000, Refused()},
      {"bytes=1000-", 1000, Refused()},
      {"bytes=1500-2000", 1000, Refused()},
      {"bytes=600-500", 1000, Refused()},
      {"bytes=0-", 0, Refused()},
      {"bytes=-5", 0, Refused()},
      {"bytes=", 0, Refused()},
      // Sizes beyond 32 bits.
      {"bytes=4294967296-", 5000000000, Part(4294967296, 4999999999)},
      {"bytes=-1", 5000000000, Part(4999999999, 4999999999)},
  };
  for (const RangeCase& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.header + "\" on " + std::to_string(c.size));
    const ByteRangeDecision decision = ParseByteRange(c.header, c.size);
    EXPECT_EQ(decision.kind, c.expected.kind);
    if (c.expected.kind == Kind::kPartial) {
      EXPECT_EQ(decision.first, c.expected.first);
      EXPECT_EQ(decision.last, c.expected.last);
    }
  }
}

TEST(ParseByteRangeTest, ContentRangeValues) {
  EXPECT_EQ(ContentRangeValue(Part(500, 999), 1000), "bytes 500-999/1000");
  EXPECT_EQ(ContentRangeValue(Part(0, 0), 1), "bytes 0-0/1");
  EXPECT_EQ(ContentRangeValue(Refused(), 1000), "bytes */1000");
  EXPECT_EQ(ContentRangeValue(Refused(), 0), "bytes */0");
  EXPECT_EQ(ContentRangeValue(Part(4294967296, 4999999999), 5000000000),
            "bytes 4294967296-4999999999/5000000000");
}

}  // namespace
}  // namespace velumbra
