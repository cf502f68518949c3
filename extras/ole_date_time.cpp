#include "extras/ole_date_time.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace velumbra {
namespace {

constexpr std::int64_t kMillisecondsPerDay = 86'400'000;
// Days from 0001-01-01 to 1899-12-30 and from 1899-12-30 to 9999-12-31.
constexpr double kFirstOleDay = -693'593.0;
constexpr double kLastOleDay = 2'958'465.0;

struct CivilDate {
  int year;
  int month;
  int day;
};

// Days since 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's civil_from_days).
CivilDate CivilFromDays(std::int64_t days) {
  days += 719'468;
  const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
  const std::int64_t day_of_era = days - era * 146'097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36'524 - day_of_era / 146'096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t month_index = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * month_index + 2) / 5 + 1);
  const int month = static_cast<int>(month_index < 10 ? month_index + 3 : month_index - 9);
  const std::int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  return {static_cast<int>(year), month, day};
}

constexpr std::int64_t kOleEpochDaysFrom1970 = -25'569;  // 1899-12-30

// A proleptic Gregorian date to days since 1970-01-01 (Howard Hinnant's days_from_civil).
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146'097 + day_of_era - 719'468;
}

}  // namespace

std::optional<LocalDateTime> OleDateToDateTime(double ole_date) {
  if (!std::isfinite(ole_date) || ole_date < kFirstOleDay || ole_date >= kLastOleDay + 1.0) {
    return std::nullopt;
  }
  // The whole value is rounded to the millisecond first, so 0.9999999999 is the next midnight.
  const auto total_ms = static_cast<std::int64_t>(std::llround(ole_date * kMillisecondsPerDay));
  // The date part truncates toward zero and the time of day is the fraction's magnitude.
  const std::int64_t day_offset = total_ms / kMillisecondsPerDay;
  const std::int64_t ms_of_day = (total_ms < 0 ? -total_ms : total_ms) % kMillisecondsPerDay;
  const CivilDate date = CivilFromDays(kOleEpochDaysFrom1970 + day_offset);
  if (date.year < 1 || date.year > 9999) return std::nullopt;

  LocalDateTime result;
  result.year = date.year;
  result.month = date.month;
  result.day = date.day;
  result.hour = static_cast<int>(ms_of_day / 3'600'000);
  result.minute = static_cast<int>(ms_of_day / 60'000 % 60);
  result.second = static_cast<int>(ms_of_day / 1000 % 60);
  result.millisecond = static_cast<int>(ms_of_day % 1000);
  return result;
}

double DateTimeToOleDate(const LocalDateTime& time) {
  const std::int64_t days = DaysFromCivil(time.year, time.month, time.day) - kOleEpochDaysFrom1970;
  const std::int64_t ms_of_day =
      ((std::int64_t{time.hour} * 60 + time.minute) * 60 + time.second) * 1000 + time.millisecond;
  return static_cast<double>(days) +
         static_cast<double>(ms_of_day) / static_cast<double>(kMillisecondsPerDay);
}

std::string FormatOleDateTime(double ole_date) {
  const std::optional<LocalDateTime> time = OleDateToDateTime(ole_date);
  if (!time) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time->year, time->month,
                time->day, time->hour, time->minute, time->second);
  return text;
}

}  // namespace velumbra
