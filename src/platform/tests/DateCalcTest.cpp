/*
 * Checks weekday and month arithmetic, the refusal of numbers too large or undefined to be dates,
 * and the conversion of Unix seconds to local time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

#include "platform/DateCalc.h"
#include "platform/LocaleText.h"
#include "platform/RuntimeErrors.h"

using namespace kalmor;

TEST(DateCalc, WeekdayAndMonthArithmetic) {
    EXPECT_EQ(DayOfWeek(EncodeDate(2021, 1, 1)), 6);  // Friday
    EXPECT_EQ(DayOfWeek(EncodeDate(2023, 1, 1) + 0.9), 1);  // Sunday, late
    // Noon on day -1 is stored as -1.5, and its weekday must come from day -1, a Friday, not from
    // day -2.
    EXPECT_EQ(DayOfWeek(CombineDateTime(EncodeDate(1899, 12, 29), 0.5)), 6);
    EXPECT_EQ(DayOfWeek(EncodeDate(1, 1, 1)), 2);  // Monday
    EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31), 1), EncodeDate(2024, 2, 29));
    EXPECT_EQ(IncMonth(EncodeDate(2024, 3, 15), -3), EncodeDate(2023, 12, 15));
    EXPECT_EQ(IncMonth(EncodeDate(2024, 2, 29) + 0.5, 12), EncodeDate(2025, 2, 28) + 0.5);
    // Fifteen months back from May 2024 is February 2023, where day 31 is cut to 28.
    EXPECT_EQ(IncMonth(EncodeDate(2024, 5, 31), -15), EncodeDate(2023, 2, 28));
    EXPECT_EQ(OpenEndDate(), EncodeDate(2899, 12, 30));
}

TEST(DateCalc, ValuesWithoutACalendarDateAreRefused) {
    const double nan = std::nan(""), inf = HUGE_VAL;
    // 1e10 is the largest value tested that still decodes, so 1e10 + 1 probes just past the limit.
    for (double value : {nan, inf, -inf, 1e300, -1e300, 1e10 + 1}) {
        EXPECT_THROW(DecodeDate(value), EMathError) << value;
        EXPECT_THROW(DecodeTime(value), EMathError) << value;
        EXPECT_THROW(DayOfWeek(value), EMathError) << value;
    }
    EXPECT_THROW(DecodeDate(nan), EInvalidOp);
    EXPECT_THROW(DecodeDate(inf), ERangeError);
    EXPECT_THROW(FormatDateTime("yyyy", 1e300), ERangeError);
    // The far ends that remain have their parts.
    EXPECT_EQ(DecodeDate(1e10).Year, 27380970);
    EXPECT_EQ(DecodeDate(EncodeDate(9999, 12, 31)).Day, 31);
}

TEST(DateCalc, TheClockIsLocalTime) {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    TDateTime expected = CombineDateTime(EncodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday),
                                         EncodeTime(local.tm_hour, local.tm_min, local.tm_sec, 250));
    EXPECT_EQ(UnixToLocalDateTime(t, 250), expected);
    // The expected time was taken from a clock of whole seconds, so Now may already be ahead; two
    // seconds are allowed.
    EXPECT_LT(std::fabs(Now() - expected), 2.0 / 86400);
}
