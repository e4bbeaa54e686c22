#pragma once
// Calendar arithmetic of date-time values: days since 30 December 1899, the
// fraction being the time of day (2000-01-01 is 36526). Before that day the
// value is negative and its fraction still counts the time of day forward
// (-1.25 is 29 December 1899, 06:00).
#include <cstdint>

#include "base/Exception.h"
#include "base/Variant.h"

namespace kalmor {

// Conversion errors of number, date and time texts and of calendar values.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Years 1 to 9999. TryEncode... answer false for an impossible date or time;
// Encode... raise EConvertError.
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
TDateTime EncodeDate(int year, int month, int day);
bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result);
TDateTime EncodeTime(int hour, int minute, int second, int msec);

// The whole-day part and the time-of-day part of a value.
TDateTime DatePart(TDateTime value);
TDateTime TimePart(TDateTime value);

struct DateFields {
    int Year = 0;
    int Month = 0;
    int Day = 0;
};
struct TimeFields {
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int MSec = 0;
};
DateFields DecodeDate(TDateTime value);
// Rounded to the millisecond.
TimeFields DecodeTime(TDateTime value);
// Joins a date and a time of day into one value (the sign rule above).
TDateTime CombineDateTime(TDateTime date, TDateTime time);

}  // namespace kalmor
