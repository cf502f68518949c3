// The wall clock in local time, to the millisecond, as the log writer stamps its lines.
#pragma once

#include <functional>
#include <string>

namespace velumbra {

struct LocalDateTime {
  int year = 0;
  int month = 0;  // 1..12
  int day = 0;    // 1..31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

using LocalClock = std::function<LocalDateTime()>;

// The system's local time now (per target).
LocalDateTime CurrentLocalDateTime();

// "YYYY-MM", "YYYY-MM-DD" and "[hh:mm:ss:zzz]".
std::string MonthText(const LocalDateTime& time);
std::string DateText(const LocalDateTime& time);
std::string TimeStampText(const LocalDateTime& time);

}  // namespace velumbra
