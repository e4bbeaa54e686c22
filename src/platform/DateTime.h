#pragma once
// Date-time values beyond the calendar encoding of Calendar.h: the clock,
// the weekday and month arithmetic.
#include <cstdint>

#include "platform/Calendar.h"

namespace kalmor {

// 1 for Sunday to 7 for Saturday.
int DayOfWeek(TDateTime value);
// The date moved by n months; a day beyond the new month's end becomes its
// last day; the time is kept.
TDateTime IncMonth(TDateTime value, int months);

// Local date and time now, to the millisecond.
TDateTime Now();
// Seconds since 1970 (UTC) and milliseconds as local date and time.
TDateTime UnixToLocalDateTime(int64_t seconds, int msec = 0);

}  // namespace kalmor
