/*
 * Checks FormatChecked, a printf-style formatter over a list of FormatArg values or variadic
 * arguments. Each table row pairs a format and its arguments with the expected text or error
 * message. Mismatched conversions, missing or extra arguments, and conversions it does not support
 * must throw FormatError instead of producing output.
 */
#include "extras/checked_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace velumbra {
namespace {

struct FormatCase {
  std::string format;
  std::vector<FormatArg> args;
  std::string expected;
};

TEST(CheckedFormatTest, FormatsArgumentsLikePrintf) {
  // This is an int8_t, so %x prints only its own byte as ff, while an int -1 prints ffffffff.
  const std::int8_t minus_one_byte = -1;
  // A negative width taken through * left-justifies as in printf, so %*d with -3 and 1 gives "1
  // ". A string_view holding a NUL is written in full.
  const std::vector<FormatCase> cases = {
      {"plain text, 100%%", {}, "plain text, 100%"},
      {"%s=%d", {"count", 42}, "count=42"},
      {"[%5d|%-5d|%05d|%+d]", {7, 7, 7, 7}, "[    7|7    |00007|+7]"},
      {"%i %ld %lld", {-3, -4L, -5LL}, "-3 -4 -5"},
      {"%u %x %X %o %#x", {40u, 255, 255, 8, 255}, "40 ff FF 10 0xff"},
      // Unsigned conversions keep the argument's own width.
      {"%x %u %x", {-1, -1, minus_one_byte}, "ffffffff 4294967295 ff"},
      {"%u %d",
       {std::numeric_limits<std::uint64_t>::max(), std::numeric_limits<std::uint64_t>::max()},
       "18446744073709551615 18446744073709551615"},
      {"%lld", {std::numeric_limits<std::int64_t>::min()}, "-9223372036854775808"},
      {"%.2f|%8.3f|%-8.1f|%g", {3.14159, 2.5, 1.3f, 0.5}, "3.14|   2.500|1.3     |0.5"},
      {"%s|%6s|%-6s|%.2s|%c%c",
       {std::string("ab"), "ab", "ab", "abcdef", 'x', 65},
       "ab|    ab|ab    |ab|xA"},
      {"%*d|%-*d|%.*s", {4, 9, 3, 9, 2, "xyz"}, "   9|9  |xy"},
      {"%*d", {-3, 1}, "1  "},
      {"%s", {std::string_view("a\0b", 3)}, std::string("a\0b", 3)},
      {"%s%s", {"", "错误"}, "错误"},
  };
  for (const FormatCase& c : cases) {
    // The format is streamed on failure to name the failing row.
    EXPECT_EQ(FormatChecked(c.format, c.args), c.expected) << c.format;
  }
}

TEST(CheckedFormatTest, VariadicFormEqualsListForm) {
  // The variadic form takes std::string, unsigned and double directly and formats them as the list
  // form would.
  EXPECT_EQ(FormatChecked("%s has %d of %.1f", std::string("disk"), 3u, 4.0), "disk has 3 of 4.0");
  EXPECT_EQ(FormatChecked("no conversions"), "no conversions");
}

struct ErrorCase {
  std::string format;
  std::vector<FormatArg> args;
  std::string message;
};

TEST(CheckedFormatTest, MismatchedFormatsRaiseWithTheReason) {
  // Conversion errors quote the format only up to the end of the offending conversion. Count
  // errors quote the whole format, as in "No argument for format '%d and %d'".
  const std::string invalid = "' invalid or incompatible with argument";
  const int value = 1;
  // The last two rows refuse a width that is too large, whether it is 99999 written in the format
  // or 100000 passed through *.
  const std::vector<ErrorCase> cases = {
      {"%d", {"abc"}, "Format '%d" + invalid},
      {"%s", {5}, "Format '%s" + invalid},
      {"%f", {5}, "Format '%f" + invalid},
      {"%d", {2.0}, "Format '%d" + invalid},
      {"%c", {"a"}, "Format '%c" + invalid},
      {"%p", {7}, "Format '%p" + invalid},
      {"%s", {static_cast<const void*>(&value)}, "Format '%s" + invalid},
      {"%*d", {"3", 1}, "Format '%*d" + invalid},
      {"%d and %d", {1}, "No argument for format '%d and %d'"},
      {"%*d", {3}, "No argument for format '%*d'"},
      {"%d", {1, 2}, "Too many arguments for format '%d'"},
      {"plain", {1}, "Too many arguments for format 'plain'"},
      {"ends in %", {}, "Format 'ends in %" + invalid},
      {"%5", {1}, "Format '%5" + invalid},
      {"%q", {1}, "Format '%q" + invalid},
      {"%n", {1}, "Format '%n" + invalid},
      // Shapes that printf leaves undefined are refused rather than passed on.
      {"%#d", {1}, "Format '%#d" + invalid},
      {"%05s", {"a"}, "Format '%05s" + invalid},
      {"%.2c", {'a'}, "Format '%.2c" + invalid},
      {"%99999d", {1}, "Format '%99999d" + invalid},
      {"%*d", {100000, 1}, "Format '%*d" + invalid},
  };
  for (const ErrorCase& c : cases) {
    // A return instead of a throw fails the row and shows the text produced. An exception other
    // than FormatError escapes and fails the test.
    try {
      const std::string text = FormatChecked(c.format, c.args);
      ADD_FAILURE() << c.format << " formatted as " << text;
    } catch (const FormatError& error) {
      EXPECT_EQ(error.what(), c.message) << c.format;
    }
  }
}

}  // namespace
}  // namespace velumbra
