/*
 * Checks the conversions between text and dates, times, floats, currency amounts and integers,
 * together with the locale settings that steer them and the comparison of texts. Most conversions
 * read the format settings in force for the whole process, so the tests install the settings they
 * need first. Tests that need a certain process locale set LC_ALL, read the settings and then put
 * the variable back.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "base/ProcessState.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/LocaleCompare.h"
#include "platform/LocaleText.h"
#include "testing/base/Messages.h"

using namespace kalmor;
using kalmor::test::MessageOf;

namespace {

// Installs the Swiss German settings before each test body, so a test that switches to a decimal
// comma or another date format does not affect the next one here.
class SwissGerman : public ::testing::Test {
protected:
    void SetUp() override { SetFormatSettings(SwissGermanFormatSettings()); }
};

}  // namespace

TEST(Calendar, CountsDaysSince30December1899) {
    struct Case {
        int y, m, d;
        double serial;
    } cases[] = {
        {1899, 12, 30, 0}, {1899, 12, 31, 1}, {1900, 1, 1, 2}, {1900, 3, 1, 61},
        {2000, 1, 1, 36526}, {2000, 2, 29, 36585}, {2026, 12, 15, 46371}, {1899, 12, 29, -1},
        {1, 1, 1, -693593}, {9999, 12, 31, 2958465},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial);
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.serial);
        DateParts f = DecodeDate(c.serial + 0.75);
        // Before day 0 the fraction grows away from zero: -1.75 is 18:00 on 29 December 1899,
        // whereas -1 + 0.75 would be -0.25 and fall on the 30th.
        if (c.serial < 0) f = DecodeDate(c.serial - 0.75);
        EXPECT_EQ(f.Year, c.y);
        EXPECT_EQ(f.Month, c.m);
        EXPECT_EQ(f.Day, c.d);
    }
    TDateTime dummy;
    // 1900 is divisible by 100 but not by 400, so it has no leap day, while 29 February 2000 in
    // the table above is valid.
    EXPECT_FALSE(TryEncodeDate(1900, 2, 29, dummy));
    EXPECT_FALSE(TryEncodeDate(2000, 13, 1, dummy));
    EXPECT_FALSE(TryEncodeDate(0, 1, 1, dummy));
    EXPECT_THROW(EncodeDate(2001, 2, 29), Exception);
}

TEST(Calendar, SplitsAndJoinsDayAndTimeOfDay) {
    TDateTime t = EncodeTime(18, 30, 15, 250);
    TimeParts f = DecodeTime(36526 + t);
    EXPECT_EQ(f.Hour, 18);
    EXPECT_EQ(f.Minute, 30);
    EXPECT_EQ(f.Second, 15);
    EXPECT_EQ(f.MSec, 250);
    EXPECT_EQ(DateOf(36526.75), 36526);
    EXPECT_DOUBLE_EQ(TimeOf(36526.75), 0.75);
    // Before the epoch the fraction still counts the time of day forward.
    EXPECT_DOUBLE_EQ(CombineDateTime(-1, 0.25), -1.25);
    EXPECT_DOUBLE_EQ(TimeOf(-1.25), 0.25);
    // The day part is cut toward zero: -1.25 belongs to day -1, not to day -2 as rounding down
    // would give.
    EXPECT_EQ(DateOf(-1.25), -1);
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, t));
}

TEST(FormatSettingsTest, WidensATwoDigitYearOnlyWhenNoFourDigitYearIsThere) {
    EXPECT_EQ(WidenYearInDateFormat("dd.MM.yy"), "dd.MM.yyyy");
    EXPECT_EQ(WidenYearInDateFormat("d/m/yy"), "d/m/yyyy");
    EXPECT_EQ(WidenYearInDateFormat("dd.mm.yyyy"), "dd.mm.yyyy");
    // The year is recognized in either letter case, but the widened form is written in small
    // letters.
    EXPECT_EQ(WidenYearInDateFormat("YY-mm-dd"), "yyyy-mm-dd");
    EXPECT_EQ(WidenYearInDateFormat("dd.mm."), "dd.mm.");
    EXPECT_EQ(DateFormatFromIcuPattern("dd.MM.yy"), "dd.mm.yy");
    EXPECT_EQ(DateFormatFromIcuPattern("M/d/y"), "m/d/yyyy");
    // ICU writes minutes as m, which means the month in these pictures, so they become n. The a
    // turns into ampm, and the narrow space before it is kept.
    EXPECT_EQ(DateFormatFromIcuPattern("h:mm:ss\u202Fa"), "h:nn:ss\u202Fampm");
    // Quoted text must stay literal: the h inside the quotes is not taken for an hour, and the
    // quotes become double ones.
    EXPECT_EQ(DateFormatFromIcuPattern("HH 'h' mm"), "hh \"h\" nn");
}

// The environment names a locale that the C library of the machine may not
// have installed (the tests' machines have only C and POSIX): its dates and
// numbers come from the locale data all the same, so a Swiss database reads
// "16.12.2026" and writes "17.12.2026".
TEST(FormatSettingsTest, ALocaleTheCLibraryLacksGivesItsOwnDatesAndNumbers) {
    const char* saved = std::getenv("LC_ALL");
    // The value is copied because the pointer from getenv may no longer hold the old text once
    // setenv has changed the variable.
    const std::string savedText = saved ? saved : "";
    setenv("LC_ALL", "de_CH.UTF-8", 1);
    const TFormatSettings swiss = ProcessLocaleFormatSettings();
    // Restored before the checks, so a failing ASSERT cannot leave the Swiss locale behind. A
    // variable that was not set is removed again, not set to an empty text.
    if (saved) setenv("LC_ALL", savedText.c_str(), 1);
    else unsetenv("LC_ALL");
    EXPECT_EQ(swiss.DateFormat(), "dd.mm.yyyy");
    EXPECT_EQ(swiss.DateSeparator, ".");
    EXPECT_EQ(swiss.LongTimeFormat, "hh:nn:ss");
    EXPECT_EQ(swiss.DecimalSeparator, ".");
    EXPECT_EQ(swiss.ThousandSeparator, "'");
    EXPECT_EQ(swiss.CurrencyDecimals, 2);
    EXPECT_EQ(swiss.LongMonthNames[11], "Dezember");
    EXPECT_EQ(swiss.CollationLocale, "de_CH");
    TDateTime typed = 0;
    ASSERT_TRUE(TryStrToDate("16.12.2026", typed, swiss));
    EXPECT_EQ(typed, EncodeDate(2026, 12, 16));
    EXPECT_EQ(FormatDateTime(swiss.DateFormat(), EncodeDate(2026, 12, 17), swiss), "17.12.2026");
    // The amount is held in ten-thousandths: 12345678900 stands for 1234567.89.
    EXPECT_EQ(CurrToStrNumber(Currency{12345678900}, swiss.CurrencyDecimals, swiss), "1'234'567.89");

    struct Case {
        const char* language;
        const char* country;
        const char* locale;
        const char* date;
        const char* decimal;
        bool twelveHours;
    };
    // The language DD with the country DE must give de_DE, so the name is more than the two codes
    // joined in the right letter case.
    const Case cases[] = {
        {"DE", "CH", "de_CH", "dd.mm.yyyy", ".", false},
        {"DD", "DE", "de_DE", "dd.mm.yyyy", ",", false},
        {"FR", "FR", "fr_FR", "dd/mm/yyyy", ",", false},
        {"EN", "US", "en_US", "m/d/yyyy", ".", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(LocaleNameOf(c.language, c.country), c.locale);
        const TFormatSettings settings = LocaleFormatSettings(c.locale);
        EXPECT_EQ(settings.DateFormat(), c.date);
        EXPECT_EQ(settings.DecimalSeparator, c.decimal);
        // A morning text that is not empty marks a locale with a twelve-hour clock.
        EXPECT_EQ(!settings.TimeAMString.empty(), c.twelveHours);
    }
    EXPECT_EQ(LocaleNameOf("it", ""), "it");
    // Without a language there is no locale name, even when the country is known.
    EXPECT_EQ(LocaleNameOf("", "CH"), "");
}

TEST(FormatSettingsTest, ComesFromTheProcessLocaleAndReturnsThereOnReset) {
    const char* saved = std::getenv("LC_ALL");
    std::string savedText = saved ? saved : "";
    setenv("LC_ALL", "C", 1);
    TFormatSettings c = ProcessLocaleFormatSettings();
    EXPECT_EQ(c.DecimalSeparator, ".");
    EXPECT_EQ(c.ThousandSeparator, "");
    EXPECT_EQ(c.CurrencyDecimals, 2);
    // The short format keeps the two-digit year of the locale; DateFormat() is where it is widened
    // to four digits.
    EXPECT_EQ(c.ShortDateFormat, "mm/dd/yy");
    EXPECT_EQ(c.DateFormat(), "mm/dd/yyyy");
    EXPECT_EQ(c.DateSeparator, "/");
    EXPECT_EQ(c.TimeSeparator, ":");

    SetFormatSettings(SwissGermanFormatSettings());
    EXPECT_EQ(FormatSettings().ThousandSeparator, "'");
    // After the reset the settings are taken from the process locale again. LC_ALL must still be
    // "C" at this point, which is why it is restored only at the end.
    ResetProcessState();
    EXPECT_EQ(FormatSettings().ThousandSeparator, "");
    EXPECT_EQ(FormatSettings().DateFormat(), "mm/dd/yyyy");
    if (saved) setenv("LC_ALL", savedText.c_str(), 1);
    else unsetenv("LC_ALL");
}

TEST_F(SwissGerman, WritesAndReadsFloats) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"}, {1.5, "1.5"}, {-2.25, "-2.25"}, {1234567.125, "1234567.125"}, {0.1, "0.1"},
        {1e20, "1E20"}, {1e-5, "1E-5"}, {0.0001, "0.0001"}, {123456789012345.0, "123456789012345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FloatToStr(c.value), c.text);
        // The same text must read back to the identical double, so the comparison has no
        // tolerance. Fifteen digits are still written plainly, while 1e20 and 1e-5 take an
        // exponent.
        EXPECT_EQ(StrToFloat(c.text), c.value);
    }
    EXPECT_EQ(StrToFloat(" +3.5e2 "), 350.0);
    EXPECT_EQ(StrToFloat(".5"), 0.5);
    // Thousands separators are refused on input even though they are the ones in force, and 1e999
    // is refused because it exceeds the range of a double.
    for (const char* bad : {"", "1,5", "1'000", "abc", "1.2.3", "1e", "-", "1e999"}) {
        SCOPED_TRACE(bad);
        double v = 0;
        EXPECT_FALSE(TryStrToFloat(bad, v));
    }
    EXPECT_EQ(MessageOf<EConvertError>([] { StrToFloat("1,5"); }), "'1,5' is not a valid floating point value");
}

TEST_F(SwissGerman, FloatTextsFollowTheDecimalSeparatorInForce) {
    TFormatSettings fs = SwissGermanFormatSettings();
    fs.DecimalSeparator = ",";
    fs.ThousandSeparator = ".";
    SetFormatSettings(fs);
    EXPECT_EQ(FloatToStr(1.5), "1,5");
    EXPECT_EQ(StrToFloat("1,5"), 1.5);
    // Input comes without grouping and output adds it, each with the separators just installed.
    EXPECT_EQ(CurrToStrNumber(StrToCurr("1234,5"), 2), "1.234,50");
    double v;
    // The point now separates thousands, so it is no longer accepted as a decimal sign.
    EXPECT_FALSE(TryStrToFloat("1.5", v));
}

TEST_F(SwissGerman, WritesAndReadsCurrencyExactlyToFourDecimals) {
    // Each row follows one text to its scaled integer, back to the shortest text, and to two
    // grouped decimals. "-999.995" is -9999950 ten-thousandths and rounds away from zero to
    // "-1'000.00", gaining a group, while "-0.0001" rounds to zero and loses its sign.
    struct Case {
        const char* text;
        int64_t scaled;
        const char* plain;
        const char* number;  // two decimals, grouped
    } cases[] = {
        {"0", 0, "0", "0.00"},
        {"12.5", 125000, "12.5", "12.50"},
        {"-0.0001", -1, "-0.0001", "0.00"},
        {"1234567.8912", 12345678912, "1234567.8912", "1'234'567.89"},
        {"0.005", 50, "0.005", "0.01"},
        {"-999.995", -9999950, "-999.995", "-1'000.00"},
        {"922337203685477.5807", 9223372036854775807LL, "922337203685477.5807", "922'337'203'685'477.58"},
        {"-922337203685477.5808", INT64_MIN, "-922337203685477.5808", "-922'337'203'685'477.58"},
        {"0.1", 1000, "0.1", "0.10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Currency v = StrToCurr(c.text);
        EXPECT_EQ(v.Scaled, c.scaled);
        EXPECT_EQ(CurrToStr(v), c.plain);
        EXPECT_EQ(CurrToStrNumber(v, 2), c.number);
    }
    EXPECT_EQ(StrToCurr("0.12345").Scaled, 1235);    // fifth decimal rounds half away from zero
    EXPECT_EQ(StrToCurr("-0.12345").Scaled, -1235);
    EXPECT_EQ(StrToCurr("1.5e3").Scaled, 15000000);
    EXPECT_EQ(CurrToStrNumber(Currency{12345}, 0), "1");
    EXPECT_EQ(CurrToStrNumber(Currency{12345}, 4), "1.2345");
    // 922337203685477.5808 is one ten-thousandth above the largest 64-bit amount; only its
    // negative counterpart fits.
    for (const char* bad : {"", "1'000", "922337203685477.5808", "12,5", "x"}) {
        SCOPED_TRACE(bad);
        Currency v;
        EXPECT_FALSE(TryStrToCurr(bad, v));
    }
    // Removing the separators turns a grouped text, which StrToCurr refuses, into one it can read.
    EXPECT_EQ(RemoveThousandSeparators("1'234'567.5"), "1234567.5");
}

TEST_F(SwissGerman, WritesDatesAndTimesInTheLocaleFormats) {
    TDateTime d = EncodeDate(2000, 1, 1);
    EXPECT_EQ(DateToStr(d), "01.01.2000");
    EXPECT_EQ(DateToStr(d + EncodeTime(13, 5, 0, 0)), "01.01.2000");
    EXPECT_EQ(TimeToStr(EncodeTime(13, 5, 9, 0)), "13:05:09");
    // At midnight the time is left out, so a pure date reads the same through either function.
    EXPECT_EQ(DateTimeToStr(d), "01.01.2000");
    EXPECT_EQ(DateTimeToStr(d + EncodeTime(13, 5, 9, 0)), "01.01.2000 13:05:09");
    // The "/" of a picture stands for the date separator of the settings, here a point.
    EXPECT_EQ(FormatDateTime("mm/yyyy", EncodeDate(2026, 3, 1)), "03.2026");
    EXPECT_EQ(FormatDateTime("yyyymm", EncodeDate(2026, 3, 1)), "202603");
    // The same letter has two meanings: m after the day is the month 2, while mm after the hour is
    // the minute, written 03.
    EXPECT_EQ(FormatDateTime("d.m.yy h:mm 'Uhr'", EncodeDate(2004, 2, 9) + EncodeTime(7, 3, 0, 0)),
              "9.2.04 7:03 Uhr");
    // Half past midnight is hour 0, which a twelve-hour clock shows as 12 AM.
    EXPECT_EQ(FormatDateTime("hh:nn ampm", EncodeTime(0, 30, 0, 0)), "12:30 AM");

    TFormatSettings fs = SwissGermanFormatSettings();
    fs.ShortDateFormat = "dd.MM.yy";
    SetFormatSettings(fs);
    EXPECT_EQ(DateToStr(d), "01.01.2000");
}

TEST_F(SwissGerman, WritesTheMonthsShortAndLongName) {
    const struct {
        const char* picture;
        TDateTime value;
        const char* text;
    } cases[] = {
        {"MMMM yyyy", EncodeDate(2026, 3, 1), "März 2026"},
        {"d. mmmm yyyy", EncodeDate(2026, 12, 24), "24. Dezember 2026"},
        {"dd mmm yy", EncodeDate(2026, 5, 9), "09 Mai 26"},
        {"h:mm mmm", EncodeDate(2026, 10, 1) + EncodeTime(7, 3, 0, 0), "7:03 Okt"},
    };
    // In the last picture mm after the hour gives the minutes, yet mmm is still the month: three
    // or more m are a name wherever they stand.
    for (const auto& c : cases) EXPECT_EQ(FormatDateTime(c.picture, c.value), c.text) << c.picture;
    // Settings passed explicitly win over the Swiss ones in force, and default settings carry
    // English month names.
    EXPECT_EQ(FormatDateTime("mmmm", EncodeDate(2026, 3, 1), TFormatSettings{}), "March");
}

TEST_F(SwissGerman, ReadsDatesAndTimes) {
    struct Case {
        const char* text;
        double value;
    } dates[] = {
        {"01.01.2000", 36526}, {"1.1.2000", 36526}, {" 29.2.2000 ", 36585}, {"30.12.1899", 0},
        {"15.12.2026", 46371},
    };
    for (const Case& c : dates) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StrToDate(c.text), c.value);
        EXPECT_EQ(StrToDateTime(c.text), c.value);
    }
    EXPECT_DOUBLE_EQ(StrToTime("13:05"), EncodeTime(13, 5, 0, 0));
    EXPECT_DOUBLE_EQ(StrToTime("13:05:09.5"), EncodeTime(13, 5, 9, 500));
    EXPECT_DOUBLE_EQ(StrToTime("1:05 PM"), EncodeTime(13, 5, 0, 0));
    EXPECT_DOUBLE_EQ(StrToDateTime("01.01.2000 13:05:09"), 36526 + EncodeTime(13, 5, 9, 0));
    // A time without a date lands on day 0, so the result is the bare fraction of the day.
    EXPECT_DOUBLE_EQ(StrToDateTime("13:05"), EncodeTime(13, 5, 0, 0));
    // A date without year is in the current year; a two-digit year near today.
    TDateTime today = Today();
    EXPECT_EQ(DecodeDate(StrToDate("1.3.")).Year, DecodeDate(today).Year);
    int y = DecodeDate(StrToDate("1.3.05")).Year;
    EXPECT_TRUE(y == 1905 || y == 2005 || y == 2105);
    // The century depends on the year in which the test runs, so only the distance is fixed. In
    // 2026, for example, 2005 is 21 years away, but 1905 and 2105 are more than 50.
    EXPECT_LE(std::abs(y - DecodeDate(today).Year), 50);

    // These cover a separator that is not the one in force, text after a complete date, and a day
    // or month out of range.
    for (const char* bad : {"", "31.02.2000", "2000-01-01", "1.1.2000x", "morgen", "01.13.2000"}) {
        SCOPED_TRACE(bad);
        TDateTime v;
        EXPECT_FALSE(TryStrToDate(bad, v));
        EXPECT_FALSE(TryStrToDateTime(bad, v));
    }
    TDateTime v;
    EXPECT_FALSE(TryStrToTime("25:00", v));
    // A lone number is not a time; at least the minutes must follow.
    EXPECT_FALSE(TryStrToTime("13", v));
    EXPECT_EQ(MessageOf<EConvertError>([] { StrToDate("morgen"); }), "'morgen' is not a valid date");
    EXPECT_EQ(MessageOf<EConvertError>([] { StrToTime("x"); }), "'x' is not a valid time");
    EXPECT_EQ(MessageOf<EConvertError>([] { StrToDateTime("1.1.2000 x"); }), "'1.1.2000 x' is not a valid date and time");
}

TEST_F(SwissGerman, DateTextsRoundTrip) {
    // These include day 0, the day before it and 2958465, which is 31 December 9999.
    for (TDateTime d : {0.0, 1.0, 36526.0, 46371.0, -1.0, 2958465.0}) {
        SCOPED_TRACE(d);
        EXPECT_EQ(StrToDate(DateToStr(d)), d);
    }
    for (TDateTime dt : {36526.5, 46371.75, 2.0 + EncodeTime(23, 59, 59, 0)}) {
        SCOPED_TRACE(dt);
        // The time is rebuilt from its parts, so the last bits may differ; 1e-9 of a day is less
        // than a tenth of a millisecond.
        EXPECT_NEAR(StrToDateTime(DateTimeToStr(dt)), dt, 1e-9);
    }
}

TEST(IntegerText, ReadsDecimalWholeNumbersOf32Bits) {
    EXPECT_EQ(StrToInt("42"), 42);
    EXPECT_EQ(StrToInt(" -17 "), -17);
    EXPECT_EQ(StrToInt("+5"), 5);
    EXPECT_EQ(StrToInt("2147483647"), 2147483647);
    EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
    // 2147483648 is one above the largest 32-bit value. The other texts show that hexadecimal
    // notation, a second sign and a space after the sign are refused.
    for (const char* bad : {"", "2147483648", "1.0", "12a", "$FF", "+-1", "- 1"}) {
        SCOPED_TRACE(bad);
        int32_t v;
        EXPECT_FALSE(TryStrToInt(bad, v));
    }
    EXPECT_EQ(MessageOf<EConvertError>([] { StrToInt("12a"); }), "'12a' is not a valid integer value");
}

TEST_F(SwissGerman, ComparesTextsInLinguisticOrder) {
    EXPECT_EQ(LocaleCompareText("Äpfel", "äpfel"), 0);
    // Case is ignored here but accents are not: the plain letter sorts before the one with the
    // umlaut.
    EXPECT_LT(LocaleCompareText("Apfel", "Äpfel"), 0);
    EXPECT_LT(LocaleCompareText("Äpfel", "Birne"), 0);  // not by code point
    // By code point the small a would come after the capital B; the linguistic order puts the
    // letters first.
    EXPECT_LT(LocaleCompareText("apfel", "Birne"), 0);
    EXPECT_EQ(LocaleCompare("Muller", "müller", LocaleCompareStrength::IgnoreCaseAndAccents), 0);
    // This comparison does tell case apart, though in the next line the letter still decides the
    // order.
    EXPECT_NE(LocaleCompareStr("a", "A"), 0);
    EXPECT_LT(LocaleCompareStr("A", "b"), 0);
}
