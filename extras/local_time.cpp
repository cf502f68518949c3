#include <cstdio>

#include "extras/local_time.h"

namespace velumbra {
namespace {

template <typename... Ints>
std::string Print(const char* format, Ints... values) {
  char text[32];
  const int length = std::snprintf(text, sizeof text, format, values...);
  return std::string(text, length > 0 ? static_cast<std::size_t>(length) : 0);
}

}  // namespace

std::string MonthText(const LocalDateTime& time) {
  return Print("%04d-%02d", time.year, time.month);
}

std::string DateText(const LocalDateTime& time) {
  return Print("%04d-%02d-%02d", time.year, time.month, time.day);
}

std::string TimeStampText(const LocalDateTime& time) {
  return Print("[%02d:%02d:%02d:%03d]", time.hour, time.minute, time.second, time.millisecond);
}

}  // namespace velumbra
