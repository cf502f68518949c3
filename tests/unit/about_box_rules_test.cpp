#include "app/about_box_rules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <tuple>

#include "extras/ole_date_time.h"

namespace velumbra {
namespace {

TEST(OleDateTimeTest, FormatsDaysSinceTheEpochOf1899) {
  const struct {
    double ole_date;
    const char* text;
  } cases[] = {
      {0.0, "1899-12-30 00:00:00"},
      {1.0, "1899-12-31 00:00:00"},
      {2.0, "1900-01-01 00:00:00"},
      {60.0, "1900-02-28 00:00:00"},
      {61.0, "1900-03-01 00:00:00"},  // no 29 February 1900
      {45292.5, "2024-01-01 12:00:00"},
      {45351.0 + 13.0 / 24 + 5.0 / 1440 + 9.0 / 86400, "2024-02-29 13:05:09"},
      {45657.99999999, "2024-12-31 23:59:59"},
      {45657.9999999999, "2025-01-01 00:00:00"},  // rounds to the next midnight
      {-1.25, "1899-12-29 06:00:00"},             // the fraction counts forward
      {-0.5, "1899-12-30 12:00:00"},
      {-693593.0, "0001-01-01 00:00:00"},
      {2958465.999, "9999-12-31 23:58:33"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatOleDateTime(c.ole_date), c.text) << c.ole_date;
  }
}

TEST(OleDateTimeTest, NoDateGivesEmptyText) {
  for (const double value :
       {-693594.0, 2958466.0, 1e300, std::nan(""), std::numeric_limits<double>::infinity()}) {
    EXPECT_EQ(FormatOleDateTime(value), "") << value;
    EXPECT_FALSE(OleDateToDateTime(value).has_value());
  }
}

TEST(OleDateTimeTest, KeepsMilliseconds) {
  const auto time = OleDateToDateTime(0.5 + 1234.0 / 86'400'000);
  ASSERT_TRUE(time.has_value());
  EXPECT_EQ(time->second, 1);
  EXPECT_EQ(time->millisecond, 234);
}

TEST(OleDateTimeTest, DatesFromTheEpochOnGoBackToTheSameClockTime) {
  const LocalDateTime times[] = {
      {1899, 12, 30, 0, 0, 0, 0},      {1900, 3, 1, 0, 0, 0, 0},      {2024, 2, 29, 13, 5, 9, 0},
      {2026, 12, 13, 23, 59, 59, 999}, {9999, 12, 31, 23, 58, 33, 0},
  };
  for (const LocalDateTime& time : times) {
    const double ole_date = DateTimeToOleDate(time);
    const auto back = OleDateToDateTime(ole_date);
    ASSERT_TRUE(back.has_value()) << ole_date;
    EXPECT_EQ(std::tie(back->year, back->month, back->day, back->hour, back->minute, back->second,
                       back->millisecond),
              std::tie(time.year, time.month, time.day, time.hour, time.minute, time.second,
                       time.millisecond))
        << ole_date;
  }
  EXPECT_EQ(DateTimeToOleDate({2024, 1, 1, 12, 0, 0, 0}), 45292.5);
}

TEST(AboutBoxTest, ShowsVersionBuildTimeNameAndCompany) {
  OptionSet options;
  options.EX_Version = "1.2.3";
  options.EX_BuildTime = 45292.5;
  options.EX_SoftName = "演示程序";
  options.EX_Company = "Example Co.";
  options.EX_SoftDescript = "not shown";
  options.EX_SoftCopyright = "not shown either";
  options.EX_Language_ID = 1;
  const AboutBoxTexts expected{
      "关于",       "软件版本: ", "1.2.3 ( win32 )", "生成时间: ",  "2024-01-01 12:00:00",
      "软件名称: ", "演示程序",   "公司名称: ",      "Example Co.", "关 闭"};
  EXPECT_EQ(AboutBoxTextsFor(options), expected);
}

TEST(AboutBoxTest, EmptyOptionsAndLanguages) {
  const AboutBoxTexts texts = AboutBoxTextsFor(OptionSet{});
  EXPECT_EQ(texts.version, " ( win32 )");
  EXPECT_EQ(texts.build_time, "1899-12-30 00:00:00");
  EXPECT_EQ(texts.caption, "关于");  // language 0

  OptionSet english;
  english.EX_Language_ID = 2;
  const AboutBoxTexts english_texts = AboutBoxTextsFor(english);
  EXPECT_EQ(english_texts.caption, "About");
  EXPECT_EQ(english_texts.version_label, "软件版本: ");  // field captions stay Chinese
  EXPECT_EQ(english_texts.close_button, "关 闭");
  EXPECT_EQ(AboutBoxCaption(3), "关于");
}

}  // namespace
}  // namespace velumbra
