/*
 * Checks that dates and times convert to a day count and back, with day 0 on 30 December 1899, and
 * that impossible parts are refused. The cases concentrate on where the count is delicate:
 * negative days, leap years, the ends of the calendar and rounding at midnight.
 */
#include <gtest/gtest.h>

#include "base/Exception.h"
#include "platform/DateTime.h"

using namespace kalmor;

TEST(DateTime, EncodesAndDecodesDaysSinceTheEpochOfTheConvention) {
    struct Case {
        int y, m, d;
        double serial;
    };
    const Case cases[] = {
        {1899, 12, 30, 0}, {1900, 1, 1, 2}, {1899, 12, 29, -1}, {2000, 2, 29, 36585},
        {2021, 1, 1, 44197}, {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial) << c.y << "-" << c.m << "-" << c.d;
        // Three quarters of a day are added so that decoding must ignore the time. For day -1 the
        // combined value is -1.75, which still belongs to 29 December 1899.
        DateParts p = DecodeDate(CombineDateTime(c.serial, 0.75));
        EXPECT_EQ(p.Year, c.y);
        EXPECT_EQ(p.Month, c.m);
        EXPECT_EQ(p.Day, c.d);
    }
}

TEST(DateTime, RefusesImpossibleValues) {
    TDateTime r;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, r));
    EXPECT_FALSE(TryEncodeDate(2023, 13, 1, r));
    EXPECT_FALSE(TryEncodeDate(0, 1, 1, r));
    EXPECT_THROW(EncodeDate(2023, 4, 31), Exception);
    EXPECT_THROW(EncodeTime(24, 0, 0, 0), Exception);
    EXPECT_THROW(EncodeTime(10, 60, 0, 0), Exception);
}

TEST(DateTime, TimeOfDayIncludingDatesBeforeTheEpoch) {
    TDateTime t = EncodeTime(10, 30, 15, 500);
    TimeParts p = DecodeTime(CombineDateTime(EncodeDate(2023, 5, 4), t));
    EXPECT_EQ(p.Hour, 10);
    EXPECT_EQ(p.Minute, 30);
    EXPECT_EQ(p.Second, 15);
    EXPECT_EQ(p.MSec, 500);
    // Before the epoch the fraction's magnitude is the time: -1.25 is 29 Dec 1899 06:00.
    EXPECT_EQ(CombineDateTime(-1, 0.25), -1.25);
    EXPECT_EQ(DecodeTime(-1.25).Hour, 6);
    EXPECT_EQ(DecodeDate(-1.25).Day, 29);
    // 23:59:59.9996 rounds to the next day's midnight.
    TDateTime almost = EncodeDate(2023, 12, 31) + (86400000.0 - 0.4) / 86400000.0;
    // Date and time must round alike: if only the time were rounded, this moment would read as
    // midnight of 31 December 2023, nearly a whole day early.
    EXPECT_EQ(DecodeDate(almost).Year, 2024);
    EXPECT_EQ(DecodeTime(almost).Hour, 0);
}

TEST(DateTime, WeekdayAndMonthArithmetic) {
    EXPECT_EQ(DayOfWeek(EncodeDate(2021, 1, 1)), 6);  // Friday
    EXPECT_EQ(DayOfWeek(EncodeDate(2023, 1, 1)), 1);  // Sunday
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 29)), 6);
    EXPECT_EQ(IncMonth(EncodeDate(2024, 1, 31), 1), EncodeDate(2024, 2, 29));
    EXPECT_EQ(IncMonth(EncodeDate(2024, 3, 15), -3), EncodeDate(2023, 12, 15));
    // 2025 has no 29 February, so the day becomes 28, while the half day of the time is kept.
    EXPECT_EQ(IncMonth(EncodeDate(2024, 2, 29) + 0.5, 12), EncodeDate(2025, 2, 28) + 0.5);
}
