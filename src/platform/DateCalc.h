#pragma once
// Weekday and month arithmetic of date-time values, and the conversion of
// system time stamps (DateTime.h holds the encoding).
#include <cstdint>

#include "platform/DateTime.h"

namespace kalmor {

// Refuses a value that has no calendar date: not a number raises EInvalidOp,
// infinity and values beyond 1e10 days either way ERangeError. DecodeDate,
// DecodeTime and DayOfWeek refuse such values so.
void CheckCalendarValue(TDateTime value);
// 1 for Sunday to 7 for Saturday.
int DayOfWeek(TDateTime value);
// The date moved by n months; a day beyond the new month's end becomes its
// last day; the time is kept.
TDateTime IncMonth(TDateTime value, int months);
// The open end of a period: 12000 months after the zero date (30 December
// 2899). A period prompt answers it for "no end", and reports print no end
// date for it.
TDateTime OpenEndDate();
// Seconds since 1970 (UTC) and milliseconds as local date and time.
TDateTime UnixToLocalDateTime(int64_t seconds, int msec = 0);

}  // namespace kalmor
