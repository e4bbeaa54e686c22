#include "platform/DateTime.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

#include "base/Exception.h"

namespace kalmor {

namespace {
constexpr double kMSecsPerDay = 86400000.0;

// Days from 1 January 1970 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

DateParts CivilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return DateParts{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// 30 December 1899 counted from 1 January 1970.
const int64_t kEpochOffset = DaysFromCivil(1899, 12, 30);

// Milliseconds of the time of day, rounded to the nearest millisecond.
int64_t TimeMSecs(TDateTime value) {
    double frac = std::fabs(value - std::trunc(value));
    int64_t ms = static_cast<int64_t>(std::llround(frac * kMSecsPerDay));
    return ms;
}
}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    result = static_cast<double>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                                 kEpochOffset);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime r;
    if (!TryEncodeDate(year, month, day, r)) throw Exception("Invalid argument to date encode");
    return r;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 ||
        msec > 999)
        return false;
    result = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + msec) / kMSecsPerDay;
    return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    TDateTime r;
    if (!TryEncodeTime(hour, minute, second, msec, r)) throw Exception("Invalid argument to time encode");
    return r;
}

TDateTime CombineDateTime(TDateTime date, TDateTime time) {
    double d = std::trunc(date);
    double t = std::fabs(time - std::trunc(time));
    return d < 0 ? d - t : d + t;
}

DateParts DecodeDate(TDateTime value) {
    int64_t days = static_cast<int64_t>(std::trunc(value));
    // A time that rounds up to midnight belongs to the next day.
    if (TimeMSecs(value) >= static_cast<int64_t>(kMSecsPerDay)) days += value < 0 ? -1 : 1;
    return CivilFromDays(days + kEpochOffset);
}

TimeParts DecodeTime(TDateTime value) {
    int64_t ms = TimeMSecs(value) % static_cast<int64_t>(kMSecsPerDay);
    TimeParts t;
    t.MSec = static_cast<int>(ms % 1000);
    ms /= 1000;
    t.Second = static_cast<int>(ms % 60);
    ms /= 60;
    t.Minute = static_cast<int>(ms % 60);
    t.Hour = static_cast<int>(ms / 60);
    return t;
}

TDateTime DateOf(TDateTime value) {
    DateParts d = DecodeDate(value);
    return EncodeDate(d.Year, d.Month, d.Day);
}

TDateTime TimeOf(TDateTime value) {
    TimeParts t = DecodeTime(value);
    return EncodeTime(t.Hour, t.Minute, t.Second, t.MSec);
}

int DayOfWeek(TDateTime value) {
    // 30 December 1899 was a Saturday (7).
    int64_t days = static_cast<int64_t>(std::trunc(DateOf(value)));
    int64_t r = ((days + 6) % 7 + 7) % 7;  // 0 Sunday .. 6 Saturday
    return static_cast<int>(r) + 1;
}

TDateTime IncMonth(TDateTime value, int months) {
    DateParts d = DecodeDate(value);
    int64_t total = static_cast<int64_t>(d.Year) * 12 + (d.Month - 1) + months;
    int year = static_cast<int>(total >= 0 ? total / 12 : (total - 11) / 12);
    int month = static_cast<int>(total - static_cast<int64_t>(year) * 12) + 1;
    int day = std::min(d.Day, DaysInMonth(year, month));
    return CombineDateTime(EncodeDate(year, month, day), value);
}

TDateTime UnixToLocalDateTime(int64_t seconds, int msec) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    return CombineDateTime(EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                           EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), msec));
}

TDateTime Now() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    return UnixToLocalDateTime(ms / 1000, static_cast<int>(ms % 1000));
}

TDateTime Today() { return DateOf(Now()); }

}  // namespace kalmor
