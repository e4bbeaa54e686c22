/*
 * Checks the general helpers for rounding, dates, versions, text conversion, paths, files and
 * variants. Larger groups of inputs stand in tables that a loop runs through, and MessageOf turns
 * an expected exception into its text so that the exact wording can be compared. Format settings
 * and the two-digit-year window are shared state set through global functions, so a test that
 * depends on the separators or the locale sets them before its checks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "base/Exception.h"
#include "foundation/xonUtils.h"
#include "platform/DateCalc.h"
#include "platform/FormatSettings.h"
#include "platform/LocaleText.h"
#include "platform/RuntimeErrors.h"
#include "testing/base/Messages.h"

using namespace kalmor;
using kalmor::test::MessageOf;

namespace {
// Currency counts ten-thousandths in an integer, so 2.5 becomes 25000. llround is needed because a
// product such as 1.026 * 10000 may land just beside the whole number, and a plain cast would cut
// it off.
Currency C(double d) { return Currency::FromScaled(static_cast<int64_t>(std::llround(d * 10000))); }
}  // namespace

TEST(Utils, RoundingTable) {
    struct Case {
        const char* name;
        Currency (*round)(Currency);
        double in, out;
    };
    // Ties are settled in two ways. RoundCurrencyToUnit moves a half away from zero: 2.5 gives 3
    // and -2.5 gives -3. The 0.05 and 0.01 forms go to the even multiple: 0.075 is 1.5 steps of
    // 0.05 and becomes 2 steps, 0.10, while 0.125 is 2.5 steps and also becomes 2.
    const Case cases[] = {
        {"unit", RoundCurrencyToUnit, 2.5, 3},      {"unit", RoundCurrencyToUnit, -2.5, -3},
        {"unit", RoundCurrencyToUnit, -0.5, -1},    {"unit", RoundCurrencyToUnit, 2.4999, 2},
        {"0.05", RoundCurrency05, 0.025, 0.00},     {"0.05", RoundCurrency05, 0.075, 0.10},
        {"0.05", RoundCurrency05, 0.125, 0.10},     {"0.05", RoundCurrency05, 0.175, 0.20},
        {"0.05", RoundCurrency05, -0.025, 0.00},    {"0.05", RoundCurrency05, -0.075, -0.10},
        {"0.05", RoundCurrency05, 1.026, 1.05},     {"0.05", RoundCurrency05, 1.024, 1.00},
        {"0.01", RoundCurrency01, 0.005, 0.00},     {"0.01", RoundCurrency01, 0.015, 0.02},
        {"0.01", RoundCurrency01, -0.015, -0.02},   {"0.01", RoundCurrency01, 12.3449, 12.34},
        {"0.0001", RoundCurrency0001, 1.2345, 1.2345},
    };
    for (const Case& c : cases) EXPECT_EQ(c.round(C(c.in)).Scaled, C(c.out).Scaled) << c.name << " " << c.in;
    // Ties go to the even multiple here as well: 12.5 / 5 is 2.5 and gives 2 * 5 = 10, and 17.5 /
    // 5 is 3.5 and gives 4 * 5 = 20.
    EXPECT_EQ(RoundToMultiple(5, 12.5), 10);
    EXPECT_EQ(RoundToMultiple(5, 17.5), 20);
    EXPECT_EQ(RoundToMultiple(15, 22.6), 30);
    // A factor of zero or below rounds to a whole number, as a factor of 1 would: 2.5 gives 2 and
    // 3.5 gives 4.
    EXPECT_EQ(RoundToMultiple(0, 2.5), 2);
    EXPECT_EQ(RoundToMultiple(-3, 3.5), 4);
    // Results outside the range raise instead of converting out of range.
    EXPECT_EQ(MessageOf<ERangeError>([] { RoundToMultiple(1, 1e30); }), "Range check error");
    // NaN compares false with every bound, so a range check has to be written in a way that
    // refuses it.
    EXPECT_EQ(MessageOf<ERangeError>([] { RoundToMultiple(1, std::nan("")); }), "Range check error");
    // The largest amount ends in .5807 and would round up to a unit that no longer fits into the
    // scaled 64-bit value.
    EXPECT_EQ(MessageOf<EIntOverflow>([] { RoundCurrencyToUnit(Currency::FromScaled(INT64_MAX)); }), "Currency overflow");
}

TEST(Utils, CalendarWeeksBeginOnMonday) {
    struct Case {
        int y, m, d, week, dayOfWeek;
        int my, mm, md;  // Monday of the week
    };
    // Weeks are numbered as in ISO 8601, where week 1 is the one with the year's first Thursday.
    // Days around New Year can therefore belong to a week of the neighbouring year, and the number
    // alone does not say which year that is.
    const Case cases[] = {
        {2021, 1, 1, 53, 5, 2020, 12, 28},  // a Friday
        {2021, 1, 3, 53, 7, 2020, 12, 28},  // a Sunday: week begun six days before
        {2021, 1, 4, 1, 1, 2021, 1, 4},
        {2020, 12, 31, 53, 4, 2020, 12, 28},
        {2024, 12, 30, 1, 1, 2024, 12, 30},  // already week 1 of 2025
        {2026, 1, 1, 1, 4, 2025, 12, 29},
        {2023, 1, 1, 52, 7, 2022, 12, 26},
    };
    for (const Case& c : cases) {
        // The added 0.6 of a day must not change any result; the exact comparison with the Monday
        // shows that the time of day is dropped.
        TDateTime date = EncodeDate(c.y, c.m, c.d) + 0.6;
        EXPECT_EQ(WeekOfYear(date), c.week) << c.y << "-" << c.m << "-" << c.d;
        EXPECT_EQ(DayOfWeekMonday(date), c.dayOfWeek);
        EXPECT_EQ(FirstDayOfWeek(date), EncodeDate(c.my, c.mm, c.md));
    }
}

TEST(Utils, CalendarPeriods) {
    // The quarter of a day is 06:00. The first and last days of a period come back without it,
    // whereas AddYears and AddDays keep it.
    TDateTime d = EncodeDate(2024, 8, 15) + 0.25;
    EXPECT_EQ(FirstDayOfMonth(d), EncodeDate(2024, 8, 1));
    EXPECT_EQ(LastDayOfMonth(EncodeDate(2024, 2, 10)), EncodeDate(2024, 2, 29));
    EXPECT_EQ(FirstDayOfYear(d), EncodeDate(2024, 1, 1));
    EXPECT_EQ(LastDayOfYear(d), EncodeDate(2024, 12, 31));
    EXPECT_EQ(FirstDayOfQuarter(d), EncodeDate(2024, 7, 1));
    EXPECT_EQ(LastDayOfQuarter(d), EncodeDate(2024, 9, 30));
    EXPECT_EQ(LastDayOfQuarter(EncodeDate(2024, 3, 1)), EncodeDate(2024, 3, 31));
    // 29 February does not exist in 2025, so the day is drawn back to the 28th instead of running
    // into March.
    EXPECT_EQ(AddYears(1, EncodeDate(2024, 2, 29)), EncodeDate(2025, 2, 28));
    EXPECT_EQ(AddYears(-2, d), EncodeDate(2022, 8, 15) + 0.25);
    EXPECT_EQ(AddDays(20, d), EncodeDate(2024, 9, 4) + 0.25);
    // A day has 1440 minutes, so 90 minutes add 0.0625.
    EXPECT_DOUBLE_EQ(AddMinutes(90, EncodeDate(2024, 8, 15)), EncodeDate(2024, 8, 15) + 90.0 / 1440);
    EXPECT_EQ(GetYear(d), 2024);
    EXPECT_EQ(GetMonth(d), 8);
    EXPECT_EQ(GetDay(d), 15);
    EXPECT_EQ(DateToEncodeDateText(d), "encodeDate(2024,8,15)");
}

TEST(Utils, TwoDigitYearsLieInTheWindow) {
    // The window of 100 years starts 50 years before the given year by default: for 2024 it runs
    // from 1974 to 2073, so 74 is the oldest year and 73 the latest.
    const std::pair<int, int> cases[] = {{74, 1974}, {99, 1999}, {0, 2000}, {73, 2073}};
    for (auto [year, expected] : cases) EXPECT_EQ(ExpandTwoDigitYear(year, 2024), expected) << year;
    EXPECT_EQ(ExpandTwoDigitYear(23, 2026), 2023);
    EXPECT_EQ(ExpandTwoDigitYear(75, 2026), 2075);
    EXPECT_EQ(ExpandTwoDigitYear(76, 2026), 1976);
    // The window now starts 10 years back. For 2024 it covers 2014 to 2113, which moves 13 into
    // the next century.
    SetTwoDigitYearCenturyWindow(10);
    EXPECT_EQ(ExpandTwoDigitYear(13, 2024), 2113);
    EXPECT_EQ(ExpandTwoDigitYear(14, 2024), 2014);
}

TEST(Utils, GermanAndIsoDateTexts) {
    int year = GetYear(Today());
    // The expected year goes through ExpandTwoDigitYear too, so the check holds in any current
    // year and with any window.
    EXPECT_EQ(XonStrToDate("1.2.23"), EncodeDate(ExpandTwoDigitYear(23, year), 2, 1));
    EXPECT_EQ(XonStrToDate(" 31 . 12 . 1999 "), EncodeDate(1999, 12, 31));
    EXPECT_EQ(XonStrToDate("2023-05-04"), EncodeDate(2023, 5, 4));
    // XonStrToDate puts the inner error in brackets behind its own text. That inner part shows
    // which reader was chosen: the German one for dots, the ISO one for dashes.
    EXPECT_EQ(MessageOf([] { XonStrToDate("1.2"); }),
              "XonStrToDate: invalid date string 1.2 (invalid german date string 1.2)");
    EXPECT_EQ(MessageOf([] { XonStrToDate("31.2.2023"); }),
              "XonStrToDate: invalid date string 31.2.2023 (Invalid argument to date encode)");
    EXPECT_EQ(MessageOf([] { XonStrToDate("a.2.2023"); }),
              "XonStrToDate: invalid date string a.2.2023 ('a' is not a valid integer value)");
    EXPECT_EQ(MessageOf([] { XonStrToDate("2023-05"); }),
              "XonStrToDate: invalid date string 2023-05 (illegal ISO8601 date string)");

    struct Case {
        const char* text;
        int h, n, s, ms;
    };
    // Decimals of a second are cut to milliseconds, so .123456 gives 123 and .5 gives 500. A zone
    // mark is accepted but shifts nothing: 10:30:15+02:00 stays 10:30:15.
    const Case times[] = {
        {"2023-05-04T10:30", 10, 30, 0, 0},
        {"2023-05-04T10:30:15", 10, 30, 15, 0},
        {"2023-05-04T10:30:15.5", 10, 30, 15, 500},
        {"2023-05-04T10:30:15.123456Z", 10, 30, 15, 123},
        {"2023-05-04T10:30:15+02:00", 10, 30, 15, 0},
    };
    for (const Case& c : times)
        EXPECT_EQ(ISO8601ToDateTime(c.text), CombineDateTime(EncodeDate(2023, 5, 4), EncodeTime(c.h, c.n, c.s, c.ms)))
            << c.text;
    // The form without dashes is not taken, and a time needs at least hour and minute.
    EXPECT_EQ(MessageOf([] { ISO8601ToDateTime("20230504"); }), "illegal ISO8601 date string");
    EXPECT_EQ(MessageOf([] { ISO8601ToDateTime("2023-05-04T10"); }), "illegal ISO8601 date/time string");
    EXPECT_THROW(ISO8601ToDateTime("2023-13-04"), Exception);
    EXPECT_THROW(ISO8601ToDateTime("2023-05-04T25:00"), Exception);

    // A value at midnight is written as a date alone; any other time adds the part from "T" on,
    // down to the seconds.
    EXPECT_EQ(DateTimeToISO8601(EncodeDate(2023, 5, 4)), "2023-05-04");
    EXPECT_EQ(DateTimeToISO8601(CombineDateTime(EncodeDate(2023, 5, 4), EncodeTime(9, 5, 7, 0))),
              "2023-05-04T09:05:07");
}

TEST(Utils, VersionNumbers) {
    // The major number counts 1000000 and the minor 100000, with the build added as it is: 6000000
    // + 100000 + 10.
    EXPECT_EQ(VersionStringToInt("6.1.0.10"), 6100010);
    EXPECT_EQ(VersionStringToInt("6.1.0"), VersionStringToInt("6.1.0.0"));
    // A minor number of 10 carries over into the major one, 5000000 + 10 * 100000 = 6000000, so
    // different versions can share one number.
    EXPECT_EQ(VersionStringToInt("5.10"), VersionStringToInt("6.0"));
    EXPECT_EQ(VersionStringToInt("6.1.0.10.99"), 6100010);
    EXPECT_THROW(VersionStringToInt("6.x"), EConvertError);
    // Parts are counted from 1. Index 0 and parts the text does not have give 0, but a part that
    // is no number raises.
    EXPECT_EQ(VersionPart("6.1.0.10", 4), 10);
    EXPECT_EQ(VersionPart("6.1.0.10", 1), 6);
    EXPECT_EQ(VersionPart("6.1", 3), 0);
    EXPECT_EQ(VersionPart("6.1", 0), 0);
    EXPECT_EQ(MessageOf([] { VersionPart("6.b", 2); }), "invalid version string");
    EXPECT_EQ(VersionWithoutBuild("6.1.0.10"), "6.1.0");
    EXPECT_EQ(VersionWithoutBuild("6.1"), "6.1");
    const std::string version = GetFileVersionString();
    // Three dots mean four parts, so the build number read below is really present.
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 3) << version;
    EXPECT_GE(VersionPart(version, 4), 0);
}

TEST(Utils, Utf8IsRealUtf8AndMalformedInputRaises) {
    const std::u16string wide = u"Zürich € 𝄞";  // 𝄞 is U+1D11E
    // A hex escape swallows all hex digits after it, so the character behind one must not be a
    // digit or a letter from a to f; the "r" of "rich" is fine.
    const std::string utf8 = "Z\xC3\xBCrich \xE2\x82\xAC \xF0\x9D\x84\x9E";
    EXPECT_EQ(WideToUtf8(wide), utf8);
    EXPECT_EQ(Utf8ToWide(utf8), wide);
    EXPECT_EQ(WideToUtf8(u""), "");
    const std::string malformed[] = {
        "abc\xC3",          // missing continuation byte
        "\xC3(",            // bad continuation byte
        "\xC0\xAF",         // overlong
        "\xED\xA0\x80",     // an encoded surrogate
        "\xF4\x90\x80\x80", // beyond U+10FFFF
        "\xFF",
    };
    for (const std::string& m : malformed) EXPECT_THROW(Utf8ToWide(m), Exception) << m;
    // The position counts bytes from 0 and points at the lead byte of the broken sequence, not at
    // the end of the text.
    EXPECT_EQ(MessageOf([] { Utf8ToWide("abc\xC3"); }), "Utf8ToWide: malformed text at position 3");
    // The two halves of the surrogate pair for U+1D11E, each on its own: neither is a character,
    // so both raise.
    EXPECT_THROW(WideToUtf8(std::u16string(1, char16_t(0xD834))), Exception);
    EXPECT_THROW(WideToUtf8(std::u16string(1, char16_t(0xDD1E))), Exception);
}

TEST(Utils, XmlAndSqlEscaping) {
    EXPECT_EQ(XmlEscape("a<b & c>d", false), "a&lt;b &amp; c>d");
    // With false, characters beyond ASCII become decimal references, ü being 252 and € 8364. With
    // true they stay as they are. Quotes and ">" are left alone, so the result suits element text
    // but not a quoted attribute value.
    EXPECT_EQ(XmlEscape("\"Zürich\" ~ €", false), "\"Z&#252;rich\" ~ &#8364;");
    EXPECT_EQ(XmlEscape("Zürich & €", true), "Zürich &amp; €");
    EXPECT_EQ(EscapeSqlQuotes("O'Neil's"), "O''Neil''s");
}

TEST(Utils, NumberTextsWithADotWhateverTheLocale) {
    SetFormatSettings(SwissGermanFormatSettings());
    // A copy with point and comma exchanged. The dot functions must ignore these settings, while
    // the currency functions must follow them.
    TFormatSettings comma = FormatSettings();
    comma.DecimalSeparator = ",";
    comma.ThousandSeparator = ".";
    SetFormatSettings(comma);
    EXPECT_EQ(DotStrToFloat("1234.5"), 1234.5);
    EXPECT_EQ(FloatToDotStr(-0.25), "-0.25");
    EXPECT_EQ(MessageOf([] { DotStrToFloat("1,5"); }), "'1,5' is not a valid floating point value");
    // The points are dropped as thousand separators and the comma starts the decimals: 1234567.25
    // times 10000.
    EXPECT_EQ(StrToCurrNoThousands("1.234.567,25").Scaled, 12345672500);
    EXPECT_EQ(StrToCurrIgnoreThousands("1.234,5").Scaled, 12345000);
    Currency c;
    EXPECT_FALSE(TryStrToCurrNoThousands("12x", c));
    EXPECT_THROW(StrToCurrNoThousands("12x"), EConvertError);
    // Under the Swiss settings the same function takes the apostrophe as thousand separator and
    // the point as decimal sign.
    SetFormatSettings(SwissGermanFormatSettings());
    EXPECT_EQ(StrToCurrNoThousands("1'234.50").Scaled, 12345000);
}

TEST(Utils, DelimitedStringList) {
    struct Case {
        const char* delimiter;
        const char* text;
        std::vector<std::string> items;
    };
    // Nothing is skipped: an empty text gives one empty item, and a delimiter at the end adds
    // another. A longer delimiter is matched as a whole and by case, so "<BR>" does not split.
    // Without a delimiter the text stays one item.
    const Case cases[] = {
        {";", "a;;b", {"a", "", "b"}},
        {";", "", {""}},
        {";", "a;", {"a", ""}},
        {"<br>", "x<br>y<BR>z", {"x", "y<BR>z"}},
        {"", "a;b", {"a;b"}},
    };
    for (const Case& c : cases) {
        TDelimitedStringList list(c.delimiter);
        // This item must be gone afterwards, as setting the text replaces the list instead of
        // adding to it.
        list.Add("stale");
        list.SetDelimitedText(c.text);
        EXPECT_EQ(list.Items(), c.items) << c.text;
    }
}

TEST(Utils, PathTexts) {
    EXPECT_EQ(StripLeadingBackslashes("//\\docs/a"), "docs/a");
    EXPECT_EQ(StripTrailingBackslashes("docs/a//"), "docs/a");
    EXPECT_EQ(IncludeTrailingBackslashText("docs"), "docs/");
    EXPECT_EQ(IncludeTrailingBackslashText("docs/"), "docs/");
    // An empty path stays empty; a slash added here would turn it into the root folder.
    EXPECT_EQ(IncludeTrailingBackslashText(""), "");
    EXPECT_TRUE(IsAbsolutePath("/srv/docs"));
    // Windows forms, a share or a drive letter, count as absolute on this platform too.
    EXPECT_TRUE(IsAbsolutePath("\\\\server\\share"));
    EXPECT_TRUE(IsAbsolutePath("C:\\docs"));
    EXPECT_FALSE(IsAbsolutePath("docs/a"));
    EXPECT_FALSE(IsAbsolutePath(""));
    // Each forbidden character becomes one dash, so the quote and colon behind B give two. The
    // colon of the drive is kept.
    EXPECT_EQ(ReplaceInvalidPathChars("C:/Offerte \"A*B\": 1<2>3? a|b"), "C:/Offerte -A-B-- 1-2-3- a-b");
}

TEST(Utils, ProcessAndFileFacts) {
    EXPECT_EQ(GetProgramDir().back(), '/');
    EXPECT_EQ(GetProgramDir() + std::filesystem::path(GetProgramFileName()).filename().string(), GetProgramFileName());
    EXPECT_LE(GetLocalComputerName().size(), 15u);
    EXPECT_FALSE(GetWindowsUserName().empty());

    std::string file = CreateTempFileName();
    EXPECT_EQ(std::filesystem::path(file).filename().string().rfind("XON", 0), 0u);
    TDateTime modified = FileModifiedTime(file);
    // The time is kept in steps of two seconds, as the next check shows, so it may differ from the
    // clock by that much; three seconds leave room for it.
    EXPECT_LT(std::abs(modified - Now()), 3.0 / 86400);
    EXPECT_EQ(DecodeTime(modified).Second % 2, 0);
    EXPECT_EQ(DecodeTime(modified).MSec, 0);
    EXPECT_GT(FileCreatedTime(file), 0);
    std::filesystem::remove(file);
    EXPECT_EQ(FileModifiedTime(file), 0);
    // A folder is no file to this function, so it gives 0 just like a missing path.
    EXPECT_EQ(FileCreatedTime(std::filesystem::temp_directory_path().string()), 0);
    EXPECT_FALSE(ShellOpen(""));
}

TEST(Utils, DispatchVariants) {
    // A stand-alone object on the stack: the fixed results of AddRef and Release mean that no
    // count is kept and nothing deletes it when the pointers go.
    class Obj : public IInterface {
    public:
        IInterface* QueryInterface(const InterfaceId&) override { return this; }
        int32_t AddRef() override { return 1; }
        int32_t Release() override { return 1; }
    } obj;
    EXPECT_TRUE(IsDispatchVariant(Variant(InterfacePtr<IInterface>(&obj))));
    // The type of the variant is not enough; an interface that holds no object is not a dispatch
    // variant.
    EXPECT_FALSE(IsDispatchVariant(Variant(InterfacePtr<IInterface>())));
    EXPECT_FALSE(IsDispatchVariant(Variant(int32_t(3))));
    EXPECT_FALSE(IsDispatchVariant(Variant()));
}

TEST(Utils, CompareTextLocaleIgnoresCaseAndAccents) {
    SetFormatSettings(SwissGermanFormatSettings());
    EXPECT_EQ(CompareTextLocale("Muller", "müller"), 0);
    EXPECT_EQ(CompareTextLocale("Apfel", "Birne"), -1);
    // "Ä" sorts with "A" and so before "z", although its first UTF-8 byte is greater than that of
    // "z"; a comparison of bytes would give the opposite.
    EXPECT_EQ(CompareTextLocale("zebra", "Äpfel"), 1);
}
