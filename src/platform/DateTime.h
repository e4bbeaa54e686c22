#pragma once
// Date and time encoding in the system's date convention: a TDateTime counts
// days since 30 December 1899, the time of day is the fraction. For dates
// before that day the whole part is the (negative) day and the fraction's
// magnitude is still the time of day.
#include <cstdint>

#include "base/Variant.h"

namespace kalmor {

struct DateParts {
    int Year = 0, Month = 0, Day = 0;
};
struct TimeParts {
    int Hour = 0, Minute = 0, Second = 0, MSec = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Raise "Invalid argument to date encode" / "Invalid argument to time encode"
// for impossible values (year 1..9999, hours 0..23 and so on).
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
TDateTime EncodeTime(int hour, int minute, int second, int msec);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);
// Date and time joined by the convention above.
TDateTime CombineDateTime(TDateTime date, TDateTime time);

DateParts DecodeDate(TDateTime value);
TimeParts DecodeTime(TDateTime value);
// The date without its time part.
TDateTime DateOf(TDateTime value);
// The time of day (0 <= t < 1).
TDateTime TimeOf(TDateTime value);
// 1 for Sunday to 7 for Saturday.
int DayOfWeek(TDateTime value);
// The date moved by n months; a day beyond the new month's end becomes its
// last day; the time is kept.
TDateTime IncMonth(TDateTime value, int months);

// Local date and time now.
TDateTime Now();
TDateTime Today();
// Seconds since 1970 (UTC) as local date and time.
TDateTime UnixToLocalDateTime(int64_t seconds, int msec = 0);

}  // namespace kalmor
