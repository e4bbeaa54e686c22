/*
 * Converts between date-time values and calendar parts by way of a day count from 1970-01-01,
 * shifted by kEpochOffset to day 0 of the values. Encoding checks its parts first; decoding checks
 * the value, rounds its magnitude to milliseconds and only then splits it. Now and Today read the
 * replaceable clock, which falls back to SystemNow when no source is set.
 */
#include "platform/DateTime.h"

#include <cmath>
#include <ctime>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "platform/DateCalc.h"

namespace kalmor {

namespace {
// Days from 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so January and February belong to the year before and the
    // leap day comes last.
    y -= m <= 2;
    // Rounds down to the 400-year cycle for negative years too: -1 gives cycle -1 and year 399
    // within it.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, from 0: 1 March gives 0, 1 January (month 10 counted from
    // March) gives 1532 / 5 = 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 days make 400 Gregorian years; 719468 days lie between 1 March of year 0 and
    // 1970-01-01.
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

DateParts CivilFromDays(int64_t z) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365: day 1460 is the leap day ending year 3, and
    // 1459 / 365 gives 3 where 1460 / 365 would give 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = static_cast<int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Inverse of the month formula above: day 306 gives 1532 / 153 = 10, which is January, so the
    // year returned is one higher.
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp + (mp < 10 ? 3 : -9);
    return DateParts{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// 1899-12-30 counted from 1970-01-01.
const int64_t kEpochOffset = DaysFromCivil(1899, 12, 30);
}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
    // On refusal the result is left untouched.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month))
        return false;
    result = static_cast<TDateTime>(DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                                    kEpochOffset);
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime r = 0;
    if (!TryEncodeDate(year, month, day, r)) throw Exception("Invalid argument to date encode");
    return r;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& result) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    // 06:00 gives 21600000 / 86400000 = 0.25; the latest time accepted, 23:59:59.999, stays below
    // 1.
    result = ((hour * 3600.0 + minute * 60.0 + second) * 1000.0 + msec) / 86400000.0;
    return true;
}

TDateTime EncodeTime(int hour, int minute, int second, int msec) {
    TDateTime r = 0;
    if (!TryEncodeTime(hour, minute, second, msec, r)) throw Exception("Invalid argument to time encode");
    return r;
}

TDateTime DateOf(TDateTime value) { return std::trunc(value); }

TDateTime TimeOf(TDateTime value) { return std::fabs(value - std::trunc(value)); }

// Values without a calendar date are refused (CheckCalendarValue).
DateParts DecodeDate(TDateTime value) {
    CheckCalendarValue(value);
    // Round to the millisecond first, so 23:59:59.9996 belongs to the next day.
    double ms = std::round(std::fabs(value) * 86400000.0);
    double days = std::floor(ms / 86400000.0);
    // The sign goes back on after the magnitude is rounded down, so -0.5 and 0.5 both mean noon of
    // day 0.
    int64_t d = static_cast<int64_t>(value < 0 ? -days : days);
    return CivilFromDays(d + kEpochOffset);
}

TimeParts DecodeTime(TDateTime value) {
    CheckCalendarValue(value);
    double ms = std::round(std::fabs(value) * 86400000.0);
    // Rounds as DecodeDate does, so a time that rounds up to 24:00 reads as 00:00 here.
    int64_t t = static_cast<int64_t>(std::fmod(ms, 86400000.0));
    TimeParts f;
    f.Hour = static_cast<int>(t / 3600000);
    f.Minute = static_cast<int>(t / 60000 % 60);
    f.Second = static_cast<int>(t / 1000 % 60);
    f.MSec = static_cast<int>(t % 1000);
    return f;
}

TDateTime CombineDateTime(TDateTime date, TDateTime time) {
    double d = std::trunc(date);
    double t = std::fabs(time - std::trunc(time));
    // The time is added away from zero: day -1 with 0.25 gives -1.25, which TimeOf reads back as
    // 0.25.
    return d < 0 ? d - t : d + t;
}

TDateTime SystemNow() {
    std::timespec ts{};
    std::timespec_get(&ts, TIME_UTC);
    // The local calendar time of a second is computed once: the local time
    // changes its offset only at whole seconds.
    struct Second {
        std::time_t Utc = -1;
        TDateTime Date = 0;
        int Hour = 0, Minute = 0, Sec = 0;
    };
    // One cache for each thread, so that threads calling SystemNow need no lock.
    thread_local Second last;
    if (ts.tv_sec != last.Utc) {
        std::tm tm{};
        localtime_r(&ts.tv_sec, &tm);
        last.Date = EncodeDate(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
        last.Hour = tm.tm_hour;
        last.Minute = tm.tm_min;
        last.Sec = tm.tm_sec > 59 ? 59 : tm.tm_sec;
        last.Utc = ts.tv_sec;
    }
    return CombineDateTime(last.Date, EncodeTime(last.Hour, last.Minute, last.Sec,
                                                 static_cast<int>(ts.tv_nsec / 1000000)));
}

namespace {
constinit ProcessValue<std::function<TDateTime()>> clock{"DateTime.Clock"};
}  // namespace

TDateTime Now() {
    // The source is called through a reference to the stored function, so it must not call
    // SetClock itself.
    const std::function<TDateTime()>& source = *clock;
    return source ? source() : SystemNow();
}

TDateTime Today() { return std::trunc(Now()); }

void SetClock(std::function<TDateTime()> source) { *clock = std::move(source); }

void PinClock(TDateTime moment) {
    SetClock([moment] { return moment; });
}

}  // namespace kalmor
