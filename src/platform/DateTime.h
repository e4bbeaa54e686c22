#pragma once
// Calendar arithmetic of date-time values: days since 30 December 1899, the
// fraction being the time of day (2000-01-01 is 36526). Before that day the
// value is negative and its fraction still counts the time of day forward
// (-1.25 is 29 December 1899, 06:00).
#include <cstdint>
#include <functional>

#include "base/Variant.h"

namespace kalmor {

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Years 1 to 9999. TryEncode... answer false for an impossible date or time;
// Encode... raise "Invalid argument to date encode" / "... time encode".
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);
TDateTime EncodeTime(int hour, int minute, int second, int msec);

struct DateParts {
    int Year = 0, Month = 0, Day = 0;
};
struct TimeParts {
    int Hour = 0, Minute = 0, Second = 0, MSec = 0;
};

// The date without its time part.
TDateTime DateOf(TDateTime value);
// The time of day (0 <= t < 1).
TDateTime TimeOf(TDateTime value);
DateParts DecodeDate(TDateTime value);
// Rounded to the millisecond.
TimeParts DecodeTime(TDateTime value);
// Joins a date and a time of day into one value (the sign rule above).
TDateTime CombineDateTime(TDateTime date, TDateTime time);

// The clock of the process: local date and time now, and today's date (the
// date part of Now). Both read the one injectable clock, so that timers,
// presence times, "today" defaults and lock periods see the same moment;
// unless a source is set it is the system's real clock. Main thread only:
// other threads read SystemNow.
TDateTime Now();
TDateTime Today();
// The system's real local time, whatever clock is set.
TDateTime SystemNow();
// Sets the source of Now (an empty function: the real clock again). The
// process-state reset puts the real clock back.
void SetClock(std::function<TDateTime()> source);
// Now answers the given moment until the clock is set again.
void PinClock(TDateTime moment);

}  // namespace kalmor
