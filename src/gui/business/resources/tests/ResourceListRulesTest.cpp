// The rules of the planning grid without a widget: the interval of a
// column and the groups of the header row, the headers, the percentage of
// the plan-value dialog, its period, and what it writes, read back as the
// resource plan stores it.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "base/Exception.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "gui/business/resources/ResourceListRules.h"
#include "gui/business/resources/tests/ResourceFormsSpace.h"
#include "platform/LocaleText.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

using namespace resourcelist;
using PlanRows = std::vector<std::tuple<TDateTime, int, int>>;

// The interval is the whole number in the parentheses after "spalten->at". An expression without
// that call, with empty parentheses or with something other than a number in them yields 0, the
// value for a column that belongs to no interval.
TEST(ResourceListRules, ColumnsGroupByTheIntervalInsideTheirExpression) {
    struct Case {
        const char* expression;
        int interval;
    };
    for (const Case& c : {Case{"detailobj.asString", 0}, Case{"spalten->at(1).planminuten", 1},
                          Case{"spalten->at(12).restminuten", 12}, Case{"spalten->at().x", 0},
                          Case{"spalten->at(x).x", 0}})
        EXPECT_EQ(IntervalOfExpression(c.expression), c.interval) << c.expression;
    // Neighbouring columns with the same interval form one group, given as interval, index of the
    // first column and number of columns. The first two columns have no interval and share group
    // 0. The single column of interval 3 at index 6 still gets a group of its own.
    const std::vector<std::string> columns = {"detailobj.asString",         "planMinuten",
                                              "spalten->at(1).restminuten", "spalten->at(1).planminuten",
                                              "spalten->at(2).restminuten", "spalten->at(2).planminuten",
                                              "spalten->at(3).planminuten"};
    EXPECT_EQ(IntervalGroups(columns),
              (std::vector<TIntervalGroup>{{0, 0, 2}, {1, 2, 2}, {2, 4, 2}, {3, 6, 1}}));
}

TEST(ResourceListRules, PercentagesOutsideZeroToHundredAreRefused) {
    struct Case {
        const char* text;
        int percent;
    };
    // An empty text counts as the full 100 percent, and both ends of the range are accepted.
    for (const Case& c : {Case{"", 100}, Case{"0", 0}, Case{"50", 50}, Case{"100", 100}})
        EXPECT_EQ(ParsePercent(c.text), c.percent) << c.text;
    // These texts are valid integers, so they pass the conversion and are refused by the range
    // test with its own message.
    for (const char* text : {"101", "-1", "1000"})
        EXPECT_EQ(MessageOf<Exception>([&] { ParsePercent(text); }), "Ungültige Prozentangabe") << text;
    // A text that is no integer already fails in the conversion, with EConvertError instead of the
    // range message. A decimal comma fails as well, so the percentage has to be whole.
    EXPECT_THROW(ParsePercent("halb"), EConvertError);
    EXPECT_THROW(ParsePercent("5,5"), EConvertError);
}

TEST(ResourceListRules, ThePeriodSnapsToWholeIntervals) {
    // The two days lie in neighbouring calendar weeks: the Wednesday in the week of Monday the
    // 14th, the Tuesday in the week of Monday the 21st.
    const TDateTime wednesday = EncodeDate(2013, 10, 16), tuesday = EncodeDate(2013, 10, 22);
    struct Case {
        int intervall;
        TDateTime chosenBis, von, bis;
        size_t intervals;
    };
    // Both ends move outwards to full intervals. By day nothing moves and the 16th to the 22nd
    // counts 7 days. By week the period grows to Monday the 14th until Sunday the 27th, 2 weeks.
    // Adding 14 days to the Tuesday gives November 5th, so the monthly period then runs to the end
    // of November and counts 2 months.
    const Case cases[] = {
        {kIntervallTag, tuesday, wednesday, tuesday, 7},
        {kIntervallWoche, tuesday, EncodeDate(2013, 10, 14), EncodeDate(2013, 10, 27), 2},
        {kIntervallMonat, tuesday, EncodeDate(2013, 10, 1), EncodeDate(2013, 10, 31), 1},
        {kIntervallMonat, tuesday + 14, EncodeDate(2013, 10, 1), EncodeDate(2013, 11, 30), 2},
    };
    for (const Case& c : cases) {
        // The start is passed as 18:00 of the Wednesday. The expected Von is a whole date, so the
        // time of day has to be dropped even where the interval is a day.
        const TPeriod p = ValuePeriod(c.intervall, wednesday + 0.75, c.chosenBis);
        EXPECT_EQ(p.Von, c.von) << c.intervall;
        EXPECT_EQ(p.Bis, c.bis) << c.intervall;
        EXPECT_EQ(PeriodIntervals(c.intervall, p).size(), c.intervals) << c.intervall;
    }
}

class ResourceFill : public ResourceFormsSpace {
protected:
    // Builds a fill request for the project of the fixture. The defaults of 100 percent and an
    // empty value let a test name just the inputs its mode depends on.
    TFillRequest Request(TProjektbearbeiter* e, int intervall, TDateTime von, TDateTime bis, TFillMode mode,
                         int percent = 100, std::string value = {}) {
        TFillRequest r;
        r.Bearbeiter = e;
        r.Projekt = projekt;
        r.Intervall = intervall;
        r.Von = von;
        r.Bis = bis;
        r.Mode = mode;
        r.Percent = percent;
        r.Value = std::move(value);
        return r;
    }
};

TEST_F(ResourceFill, AWeekFromAWednesdayToTheNextTuesdayWritesTheTwoMondays) {
    TProjektbearbeiter* e = Employee("Maier");
    Save();
    // Neither end is a Monday, yet each touched week gets one plan, stored under its Monday. With
    // nothing planned elsewhere the whole available week of 2400 minutes is written.
    FillRow(Request(e, kIntervallWoche, EncodeDate(2013, 10, 16), EncodeDate(2013, 10, 22), TFillMode::Verfuegbar),
            nullptr);
    EXPECT_EQ(Stored(e, projekt), (PlanRows{{EncodeDate(2013, 10, 14), kIntervallWoche, 2400},
                                            {EncodeDate(2013, 10, 21), kIntervallWoche, 2400}}));
}

TEST_F(ResourceFill, HalfTheAvailableTimeOfAFullyPlannedEmployeeKeepsTheRowsPlan) {
    TProjektbearbeiter* e = Employee("Maier");
    TProjekt* other = Projekt("2013-050", "Anderes");
    const TDateTime monday = EncodeDate(2013, 10, 14);
    // With the 900 minutes of the other project this makes 2400, so nothing is left of the first
    // week.
    Link(e, projekt, monday, kIntervallWoche, 1500);
    Link(e, other, monday, kIntervallWoche, 900);
    // The next week has 2400 available and 600 planned elsewhere.
    Link(e, other, monday + 7, kIntervallWoche, 600);
    Save();
    // In the second week 2400 - 600 leaves 1800, and 50 percent of that is the expected 900. In
    // the first week half of the 1500 beside the other project would be 750. The expected 1500
    // shows that a week without free time keeps the row's plan instead of being scaled.
    FillRow(Request(e, kIntervallWoche, monday, monday + 7, TFillMode::Verfuegbar, 50), nullptr);
    EXPECT_EQ(Stored(e, projekt),
              (PlanRows{{monday, kIntervallWoche, 1500}, {monday + 7, kIntervallWoche, 900}}));
}

TEST_F(ResourceFill, AValueIsWrittenAsTypedAndNothingRemovesThePlans) {
    TProjektbearbeiter* e = Employee("Maier");
    Save();
    const TDateTime monday = EncodeDate(2013, 10, 14);
    // The typed 90 goes unchanged to both days, since the end of the period is included.
    FillRow(Request(e, kIntervallTag, monday, monday + 1, TFillMode::Wert, 100, "90"), nullptr);
    EXPECT_EQ(Stored(e, projekt), (PlanRows{{monday, kIntervallTag, 90}, {monday + 1, kIntervallTag, 90}}));
    // An empty value deletes the plan of the Monday instead of storing 0. The Tuesday lies outside
    // this period and keeps its 90.
    FillRow(Request(e, kIntervallTag, monday, monday, TFillMode::Wert, 100, ""), nullptr);
    EXPECT_EQ(Stored(e, projekt), (PlanRows{{monday + 1, kIntervallTag, 90}}));
    // A share of the standard target counts only what his groups set: he
    // has none, so every interval's share is 0 and removes its plan.
    FillRow(Request(e, kIntervallTag, monday, monday + 5, TFillMode::Sollzeit, 25), nullptr);
    // The plan left on the Tuesday falls within the six days, so no row remains.
    EXPECT_EQ(Stored(e, projekt), PlanRows{});
}

TEST_F(ResourceFill, HeadersNameTheDayTheWeekOrTheMonth) {
    const TDateTime monday = EncodeDate(2013, 10, 14);
    // The last argument counts intervals from 1 at the given start, so 2 from November is
    // December.
    EXPECT_EQ(IntervalHeader(kIntervallMonat, EncodeDate(2013, 11, 1), 2), "Dezember 13");
    // The year follows the counted month, not the start.
    EXPECT_EQ(IntervalHeader(kIntervallMonat, EncodeDate(2013, 12, 1), 2), "Januar 14");
    EXPECT_EQ(IntervalHeader(kIntervallWoche, monday, 2), "43 21.10.2013");
    // The week of December 30th, 2013 contains the first Thursday of 2014, so it is already week
    // 1.
    EXPECT_EQ(IntervalHeader(kIntervallWoche, EncodeDate(2013, 12, 23), 2), "1 30.12.2013");
    // The third day from Monday the 14th is the 16th. The weekday name is taken from
    // ShortWeekdayName, so the test contains no fixed name.
    EXPECT_EQ(IntervalHeader(kIntervallTag, monday, 3), ShortWeekdayName(3) + " 16.10.2013");
}

}  // namespace
}  // namespace kalmor::test
