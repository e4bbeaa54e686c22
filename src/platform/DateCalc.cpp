/*
 * Takes date-time values apart with the decoding functions of DateTime, changes the whole parts
 * and joins them again. EncodeDate raises when a result leaves the years 1 to 9999.
 */
#include "platform/DateCalc.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "platform/RuntimeErrors.h"

namespace kalmor {

void CheckCalendarValue(TDateTime value) {
    // Beyond some 27 million years either way the days would not fit the parts.
    constexpr double kMaxDays = 1e10;
    if (std::isnan(value)) throw EInvalidOp();
    if (!(value >= -kMaxDays && value <= kMaxDays)) throw ERangeError();
}

int DayOfWeek(TDateTime value) {
    // 30 December 1899 (day 0) was a Saturday.
    CheckCalendarValue(value);
    int64_t days = static_cast<int64_t>(std::trunc(DateOf(value)));
    // The second remainder keeps days before day 0 positive: day -8 gives -2, then 5, so 6 for
    // Friday.
    return static_cast<int>(((days + 6) % 7 + 7) % 7) + 1;
}

TDateTime IncMonth(TDateTime value, int months) {
    DateParts d = DecodeDate(value);
    int64_t total = static_cast<int64_t>(d.Year) * 12 + (d.Month - 1) + months;
    // Rounds down for negative totals too, so that the month stays within 1 to 12.
    int year = static_cast<int>(total >= 0 ? total / 12 : (total - 11) / 12);
    int month = static_cast<int>(total - static_cast<int64_t>(year) * 12) + 1;
    int day = std::min(d.Day, DaysInMonth(year, month));
    return CombineDateTime(EncodeDate(year, month, day), TimeOf(value));
}

TDateTime OpenEndDate() { return IncMonth(0, 12000); }

TDateTime UnixToLocalDateTime(int64_t seconds, int msec) {
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    // A leap second (60) becomes 59, since EncodeTime refuses 60.
    return CombineDateTime(EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                           EncodeTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59), msec));
}

}  // namespace kalmor
