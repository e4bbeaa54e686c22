// The rules of the cross-table form without a widget: the generated
// columns of a grouping, the week button's caption, the colour of a cell by
// its kind, the export title and the month typed into the month box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "business/common/OrderIndexesAndTexts.h"
#include "gui/business/evaluations/KreuztabellenRules.h"
#include "gui/business/services/tests/ServiceFormsSpace.h"
#include "kern/KernValueSet.h"

namespace kalmor::test {
namespace {

using namespace kreuztabelle;

// Checks the form's rules as plain functions of a period, a date, a text or a row, with no form
// opened. The column, caption, month and title rules take plain values and compute their result
// from them. The cell colour needs a real row object, so its test uses a fixture that can create
// one.
TEST(KreuztabellenRules, AGroupingOfTwoDetailsGivesTheirColumnsThenTheValuesAndTheTotal) {
    const TDateTime monday = EncodeDate(2013, 10, 14);
    struct Case {
        int interval;
        size_t count;  // with the row indicator
        const char* firstValue;
        const char* lastValue;
    };
    // The year's columns begin with the month of the given date, so a start in October runs to
    // September.
    const Case cases[] = {{kWoche, 2 + 9, "Montag", "Sonntag"},
                          {kMonat, 2 + 33, "1", "31"},
                          {kJahr, 2 + 14, "Oktober", "September"}};
    for (const Case& c : cases) {
        // The blank before the comma is deliberate: the titles must come out trimmed.
        const std::vector<TColumn> columns = Columns(c.interval, "Bearbeiter , Phase", monday);
        // Columns() leaves out the row indicator, while ColumnCount() includes it. For the week
        // that is 10 against 11, which puts the total at index 9 and Sunday at count - 3 = 8.
        ASSERT_EQ(columns.size() + 1, c.count) << c.interval;
        EXPECT_EQ(ColumnCount(c.interval, 2), static_cast<int>(c.count));
        EXPECT_EQ(columns[0].Title, "Bearbeiter");
        EXPECT_EQ(columns[0].Expression, "if showdetail1 then detail1.asstring else '' endif");
        EXPECT_EQ(columns[1].Title, "Phase");
        EXPECT_EQ(columns[1].Expression, "detail2");
        EXPECT_TRUE(columns[1].Detail);
        EXPECT_EQ(columns[2].Title, c.firstValue) << c.interval;
        EXPECT_EQ(columns[2].Expression, "d1");
        EXPECT_FALSE(columns[2].Detail);
        EXPECT_EQ(columns[c.count - 3].Title, c.lastValue) << c.interval;
        EXPECT_EQ(columns.back().Title, "Summe");
        EXPECT_EQ(columns.back().Expression, "dsum");
    }
}

TEST(KreuztabellenRules, TheWeekButtonNamesThisAndLastWeekElseTheStart) {
    // The 0.4 is a time of day, 09:36, which must not disturb the comparison of weeks.
    const TDateTime wednesday = EncodeDate(2013, 10, 16) + 0.4;
    EXPECT_EQ(WeekCaption(EncodeDate(2013, 10, 14), wednesday), "Diese Woche");
    EXPECT_EQ(WeekCaption(EncodeDate(2013, 10, 7), wednesday), "Letzte Woche");
    EXPECT_EQ(WeekCaption(EncodeDate(2013, 9, 30), wednesday).rfind("Woche vom ", 0), 0u);
    // The following week has no name of its own and shows its start date.
    EXPECT_EQ(WeekCaption(EncodeDate(2013, 10, 21), wednesday).rfind("Woche vom ", 0), 0u);
}

// Case and surrounding blanks are ignored, but the name must be complete; 0 means no month was
// found.
TEST(KreuztabellenRules, AMonthIsFoundByItsNameOnly) {
    EXPECT_EQ(MonthOfText("März"), 3);
    EXPECT_EQ(MonthOfText(" dezember "), 12);
    EXPECT_EQ(MonthOfText("Dez"), 0);
    EXPECT_EQ(MonthOfText(""), 0);
}

// Adds nothing to its base; a separate name is needed because GoogleTest does not allow TEST and
// TEST_F in one suite.
class KreuztabellenCells : public ServiceFormsSpace {};

TEST_F(KreuztabellenCells, ACellIsGreenWhenOpenRedWhenBilledBlackForBoth) {
    auto* row = New<TKreuztabelleninfo>("Kreuztabelleninfo");
    // k % 4 gives t1 to t4 the kinds 1, 2, 3 and 0, so d4 is the cell explicitly set to nothing.
    for (int k = 1; k <= 4; ++k)
        static_cast<TBAValueSet*>(row->MemberByName("t" + std::to_string(k)))->SetAsInteger(k % 4);
    struct Case {
        const char* expression;
        std::optional<TColor> color;
    };
    // An empty optional means no colour of its own. That also holds for the total, a detail and
    // d99, a day beyond the 31 columns.
    const Case cases[] = {{"d1", TColor::FromRGB(0, 128, 0)}, {"d2", TColor::FromRGB(255, 0, 0)},
                          {"d3", clBlack},                    {"d4", std::nullopt},
                          {"d5", std::nullopt},               {"dsum", std::nullopt},
                          {"d99", std::nullopt},              {"detail1", std::nullopt}};
    for (const Case& c : cases) {
        const std::optional<TColor> color = CellColor(row, c.expression);
        EXPECT_EQ(color.has_value(), c.color.has_value()) << c.expression;
        // Both sides are tested before they are read, so a mismatch is reported above without
        // reading an empty optional.
        if (color && c.color) {
            EXPECT_EQ(color->Value, c.color->Value) << c.expression;
        }
    }
}

TEST_F(KreuztabellenCells, TheExportTitleNamesTheOwnerAndThePeriod) {
    const TDateTime monday = EncodeDate(2013, 10, 14);
    EXPECT_EQ(ExportTitle("Maier", kMonat, monday), "Übersicht Leistungen, Maier, 10.2013");
    // An empty owner drops out together with its comma.
    EXPECT_EQ(ExportTitle("", kJahr, monday), "Übersicht Leistungen, 2013");
    EXPECT_EQ(ExportTitle("Maier", kWoche, monday).rfind("Übersicht Leistungen, Maier, Woche vom ", 0), 0u);
}

}  // namespace
}  // namespace kalmor::test
