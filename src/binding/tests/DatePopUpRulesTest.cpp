/*
 * Checks the rules that keep a period's start and end, the two checkable date fields and the year
 * and month boxes in step. Changes come in three ways: Preset sets a whole period, UpdateForm
 * works from the box texts, and DateChanged works from one field. The boxes recognise a period of
 * one year or one month counted from its start, with the last day included. An open side, or a
 * length such as two weeks, shows "-".
 */
#include "binding/DatePopUpRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/LocaleText.h"
#include "testing/base/Messages.h"

using namespace kalmor;
using kalmor::test::MessageOf;

namespace {

// The index is the month number less one. The rules are given these names, so the month texts in
// the cases must match them exactly.
const std::vector<std::string> kMonths = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                          "Juli",   "August",  "September", "Oktober", "November", "Dezember"};

class DatePopUpRules : public ::testing::Test {
protected:
    // D and T convert through the shared format settings, so the day.month.year texts below need
    // them set before each test.
    void SetUp() override { SetFormatSettings(SwissGermanFormatSettings()); }
    static TDateTime D(const char* text) { return StrToDate(text); }
    static std::string T(TDateTime value) { return DateToStr(value); }
};

TEST_F(DatePopUpRules, TheOpenEndIsTwelveThousandMonthsAfterTheZeroDate) {
    // 12000 months are 1000 years, which puts the zero date on 30.12.1899.
    EXPECT_EQ(T(OpenEndDate()), "30.12.2899");
    // 0.5 is half a day, so the rules are given noon of that date.
    TDatePeriodRules fresh(kMonths, D("17.12.2026") + 0.5);
    EXPECT_EQ(fresh.StartDate, 0);
    EXPECT_EQ(fresh.EndDate, OpenEndDate());
    EXPECT_EQ(fresh.YearText, "-");
    EXPECT_EQ(fresh.MonthText, "-");
    // Both fields on today (without its time), unchecked.
    EXPECT_EQ(T(fresh.Start.Date), "17.12.2026");
    EXPECT_FALSE(fresh.Start.Checked);
    EXPECT_FALSE(fresh.End.Checked);
}

TEST_F(DatePopUpRules, APresetPeriodChoosesTheBoxesThatMakeIt) {
    struct Case {
        const char* start;
        const char* end;
        const char* year;
        const char* month;
    } cases[] = {
        {"01.03.2024", "31.03.2024", "2024", "März"},
        {"01.01.2024", "31.12.2024", "2024", "-"},
        // A month counted from a mid-month start matches too.
        {"15.03.2024", "14.04.2024", "2024", "März"},
        {"01.03.2024", "15.03.2024", "-", "-"},
        // One year from a leap day: to the 28th of February of the next.
        {"29.02.2024", "27.02.2025", "2024", "-"},
        // One month from the 31st of January ends on the 28th of February.
        {"31.01.2023", "27.02.2023", "2023", "Januar"},
        {"31.01.2023", "28.02.2023", "-", "-"},
    };
    // A matching end is the start moved on by a month or a year, less one day: 15.03.2024 gives
    // 15.04 and so 14.04, and 29.02.2024 gives 28.02.2025 and so 27.02.2025. 31.01.2023 is cut to
    // 28.02, which leaves 27.02, so an end on 28.02.2023 is one day too long and matches nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " - " + c.end);
        TDatePeriodRules rules(kMonths, D("17.12.2026"));
        rules.Preset(D(c.start), D(c.end));
        EXPECT_EQ(rules.YearText, c.year);
        EXPECT_EQ(rules.MonthText, c.month);
        EXPECT_EQ(T(rules.StartDate), c.start);
        EXPECT_EQ(T(rules.EndDate), c.end);
        EXPECT_TRUE(rules.Start.Checked);
        EXPECT_TRUE(rules.End.Checked);
        EXPECT_EQ(T(rules.End.Date), c.end);
    }
}

TEST_F(DatePopUpRules, AnOpenSidePassedInStaysOpenAndUnchecked) {
    TDatePeriodRules rules(kMonths, D("17.12.2026"));
    // A zero end means an open one: EndDate becomes OpenEndDate(), while the unchecked field still
    // holds the date given at construction.
    rules.Preset(D("01.03.2024"), 0);
    EXPECT_EQ(T(rules.StartDate), "01.03.2024");
    EXPECT_EQ(rules.EndDate, OpenEndDate());
    EXPECT_FALSE(rules.End.Checked);
    EXPECT_EQ(T(rules.End.Date), "17.12.2026");
    EXPECT_EQ(rules.YearText, "-");
}

TEST_F(DatePopUpRules, TheBoxesMakeTheYearOrItsMonth) {
    struct Case {
        const char* year;
        const char* month;
        const char* start;
        const char* end;
    } cases[] = {
        {"2023", "-", "01.01.2023", "31.12.2023"},
        {"2023", "Februar", "01.02.2023", "28.02.2023"},
        {"2024", "Februar", "01.02.2024", "29.02.2024"},
        {"2024", "Dezember", "01.12.2024", "31.12.2024"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.year) + " " + c.month);
        TDatePeriodRules rules(kMonths, D("17.12.2026"));
        // The year goes in first because a month has no effect while the year is "-", as the block
        // after the loop checks.
        rules.YearText = c.year;
        rules.UpdateForm();
        rules.MonthText = c.month;
        rules.UpdateForm();
        EXPECT_EQ(T(rules.StartDate), c.start);
        EXPECT_EQ(T(rules.EndDate), c.end);
        EXPECT_EQ(T(rules.Start.Date), c.start);
        EXPECT_EQ(T(rules.End.Date), c.end);
        EXPECT_TRUE(rules.Start.Checked && rules.End.Checked);
    }
    // Without a year the month changes nothing.
    TDatePeriodRules rules(kMonths, D("17.12.2026"));
    rules.MonthText = "Mai";
    rules.UpdateForm();
    EXPECT_EQ(rules.StartDate, 0);
    EXPECT_EQ(rules.EndDate, OpenEndDate());
    EXPECT_FALSE(rules.Start.Checked);
}

TEST_F(DatePopUpRules, TheFieldsOpenTheirSideOrSetItAndTheBoxesFollow) {
    TDatePeriodRules rules(kMonths, D("17.12.2026"));
    rules.Preset(D("01.03.2024"), D("31.03.2024"));
    // Unchecking the end opens it and clears the boxes.
    rules.End.Checked = false;
    // The argument tells which field changed: true for the start, false for the end.
    rules.DateChanged(false);
    EXPECT_EQ(T(rules.EndDate), "30.12.2899");
    EXPECT_EQ(rules.YearText, "-");
    EXPECT_EQ(rules.MonthText, "-");
    // A checked end one year from the start shows the year.
    rules.End = {D("28.02.2025"), true};
    // 01.03.2024 plus a year less a day is 28.02.2025. The year shown is that of the start, 2024,
    // not of the end.
    rules.DateChanged(false);
    EXPECT_EQ(T(rules.EndDate), "28.02.2025");
    EXPECT_EQ(rules.YearText, "2024");
    EXPECT_EQ(rules.MonthText, "-");
    // Moving the start to make one month shows year and month.
    rules.End = {D("31.01.2025"), true};
    // This leaves 01.03.2024 to 31.01.2025, eleven months, until the start moves to 01.01.2025 and
    // makes it exactly one.
    rules.DateChanged(false);
    rules.Start = {D("01.01.2025"), true};
    rules.DateChanged(true);
    EXPECT_EQ(rules.YearText, "2025");
    EXPECT_EQ(rules.MonthText, "Januar");
    // Unchecking the start opens it.
    rules.Start.Checked = false;
    rules.DateChanged(true);
    EXPECT_EQ(rules.StartDate, 0);
    EXPECT_EQ(rules.YearText, "-");
}

TEST_F(DatePopUpRules, ChoicesAndTheTextsOfTheBoxes) {
    // 2026 with five years on each side makes 11 entries; the "-" in front makes 12.
    const std::vector<std::string> years = YearChoices(2026, false);
    ASSERT_EQ(years.size(), 11u);
    EXPECT_EQ(years.front(), "2021");
    EXPECT_EQ(years.back(), "2031");
    EXPECT_EQ(YearChoices(2026, true).front(), "-");
    EXPECT_EQ(YearChoices(2026, true).size(), 12u);
    EXPECT_EQ(MonthChoices(kMonths, true).size(), 13u);
    // With "-" at index 0 the index equals the month number that MonthOfName gives.
    EXPECT_EQ(MonthChoices(kMonths, true)[3], "März");
    EXPECT_EQ(MonthOfName(kMonths, "März"), 3);
    EXPECT_EQ(MonthOfName(kMonths, "Dezember"), 12);
    // A name the box no longer matches gives January.
    EXPECT_EQ(MonthOfName(kMonths, "Maerz"), 1);
    EXPECT_EQ(YearOfText("2024"), 2024);
    // Unlike an unknown month name, a year that is no number raises, and the message quotes the
    // text.
    EXPECT_EQ(MessageOf<EConvertError>([] { YearOfText("20x4"); }), "'20x4' is not a valid integer value");
}

}  // namespace
