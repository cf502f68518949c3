// OLE Automation dates (EX_BuildTime): days since 1899-12-30 00:00, the time of day as the
// fraction. Before that day the fraction still counts forward: -1.25 is 1899-12-29 06:00.
#pragma once

#include <optional>
#include <string>

#include "extras/local_time.h"

namespace velumbra {

// Rounded to the millisecond. None outside the years 1 to 9999 and for NaN or infinity.
std::optional<LocalDateTime> OleDateToDateTime(double ole_date);

// The inverse for dates from 1899-12-30 on, to the millisecond (the packer stamps
// EX_BuildTime with the packing time this way).
double DateTimeToOleDate(const LocalDateTime& time);

// "YYYY-MM-DD hh:mm:ss" (24-hour); empty when the value is no date.
std::string FormatOleDateTime(double ole_date);

}  // namespace velumbra
