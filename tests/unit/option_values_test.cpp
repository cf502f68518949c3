#include "tools/packer/option_values.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/unit/packer_command_runner.h"
#include "tools/packer/pack_errors.h"

namespace velumbra::packer {
namespace {

TEST(OptionValuesTest, NumbersAreWholeDecimalWordsWithinTheFlagsRange) {
  struct Case {
    const char* text;
    std::uint64_t least;
    std::uint64_t most;
    bool accepted;
    std::uint64_t value;
  };
  const Case cases[] = {
      {"80", 1, 65535, true, 80},
      {"1", 1, 65535, true, 1},
      {"65535", 1, 65535, true, 65535},
      {"0080", 1, 65535, true, 80},
      {"18446744073709551615", 0, UINT64_MAX, true, UINT64_MAX},
      {"0", 1, 65535, false, 0},
      {"65536", 1, 65535, false, 0},
      {"80x", 1, 65535, false, 0},
      {"abc", 1, 65535, false, 0},
      {"", 1, 65535, false, 0},
      {"-1", 0, 65535, false, 0},
      {"+80", 1, 65535, false, 0},
      {" 80", 1, 65535, false, 0},
      {"80 ", 1, 65535, false, 0},
      {"8.0", 1, 65535, false, 0},
      {"0x50", 1, 65535, false, 0},
      {"18446744073709551616", 0, UINT64_MAX, false, 0},
      {"99999999999999999999999", 1, 65535, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    if (c.accepted) {
      EXPECT_EQ(ParseNumberOption("port", c.text, c.least, c.most), c.value);
      continue;
    }
    try {
      ParseNumberOption("port", c.text, c.least, c.most);
      ADD_FAILURE() << "accepted";
    } catch (const PackError& error) {
      EXPECT_EQ(std::string(error.what()).rfind("--port takes ", 0), 0u) << error.what();
    }
  }
}

TEST(OptionValuesTest, YesOrNoAndNothingElse) {
  EXPECT_TRUE(ParseYesNoOption("whole-entry", "yes"));
  EXPECT_FALSE(ParseYesNoOption("whole-entry", "no"));
  for (const char* text : {"", "Yes", "1", "true", "yes "}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(ParseYesNoOption("whole-entry", text), PackError);
  }
}

// The packer's command line refuses a loose number before doing anything, naming the flag
// (a missing package would otherwise be the first complaint).
TEST(OptionValuesTest, EveryNumericFlagOfThePackerIsParsedStrictly) {
  const std::string app = "/nonexistent/velumbra-app";
  struct Case {
    std::vector<std::string> words;
    const char* flag;
  };
  const std::vector<Case> cases = {
      {{"serve", app, "--port", "80x"}, "--port"},
      {{"serve", app, "--port", "abc"}, "--port"},
      {{"serve", app, "--port", "4294967376"}, "--port"},
      {{"serve", app, "--port", "99999999999999999999"}, "--port"},
      {{"serve", app, "--port", "-80"}, "--port"},
      {{"serve", app, "--whole-entry", "maybe"}, "--whole-entry"},
      {{"extract", app, "index.html", "--offset", "1x"}, "--offset"},
      {{"extract", app, "index.html", "--length", "-1"}, "--length"},
      {{"extract", app, "index.html", "--length", "99999999999999999999"}, "--length"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.words[0] + " " + c.words[c.words.size() - 2] + " " + c.words.back());
    const testing::Outcome outcome = testing::RunWords(c.words);
    EXPECT_EQ(outcome.code, 1);
    EXPECT_EQ(outcome.err.rfind(std::string("velumbra-pack: ") + c.flag + " takes ", 0), 0u)
        << outcome.err;
  }
}

}  // namespace
}  // namespace velumbra::packer
