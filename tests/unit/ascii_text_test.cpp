/*
 * Checks that case conversion and case-insensitive comparison act only on ASCII letters and leave
 * other bytes as they are, and that RemoveAll drops matches left to right without matching across
 * text already removed.
 */
#include "payload/ascii_text.h"

#include <gtest/gtest.h>

namespace velumbra {
namespace {

TEST(AsciiTextTest, CaseRulesTouchOnlyAsciiLetters) {
  EXPECT_EQ(ToLowerAscii("CSS/Site.CSS"), "css/site.css");
  EXPECT_EQ(ToUpperAscii("index.html é"), "INDEX.HTML é");  // é stays as it is
  EXPECT_TRUE(EqualsIgnoringAsciiCase("User_Data", "USER_DATA"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("\xC3\xA9", "\xC3\x89"));  // é vs É: not A-Z
  EXPECT_FALSE(EqualsIgnoringAsciiCase("abc", "abcd"));
}

TEST(AsciiTextTest, RemoveAllDropsEveryOccurrenceLeftToRight) {
  EXPECT_EQ(RemoveAll("/Velumbra/123/a/123b", "123"), "/Velumbra//a/b");
  EXPECT_EQ(RemoveAll("bytes=bytes=5-", "bytes="), "5-");
  // The match at the start takes two characters, and the single 'a' left over is too short to
  // match again.
  EXPECT_EQ(RemoveAll("aaa", "aa"), "a");
  EXPECT_EQ(RemoveAll("text", ""), "text");
}

}  // namespace
}  // namespace velumbra
