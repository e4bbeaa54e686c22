// The rules of the evaluation window without a display: which measures stay
// checked, the bar limit, the level and project-type filter texts, the sort
// expression and the grid's columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/business/evaluations/AuswertRules.h"

namespace kalmor::test {
namespace {

using namespace auswert;

std::vector<bool> Only(std::initializer_list<const char*> names) {
    std::vector<bool> checked(kMeasureCount, false);
    for (const char* name : names) checked[MeasureIndex(name)] = true;
    return checked;
}

TEST(AuswertRules, CheckingAMeasureUnchecksEveryMeasureOfAnotherUnit) {
    struct Case {
        std::vector<bool> before;
        const char* clicked;
        std::vector<bool> after;
    };
    const Case cases[] = {
        // Hours after amounts: the amounts go, the hours stay.
        {Only({"SumWertInt", "SumWertExt", "SumMinutenInt"}), "SumMinutenInt", Only({"SumMinutenInt"})},
        {Only({"SumMinutenInt", "SumMinutenExt", "SumWertInt"}), "SumMinutenExt", Only({"SumMinutenInt", "SumMinutenExt"})},
        // A key figure in amounts keeps the other amounts.
        {Only({"SumWertInt", "GewinnSum", "Gewinnsatz"}), "GewinnSum", Only({"SumWertInt", "GewinnSum"})},
        // A rate per hour stands alone among amounts and hours.
        {Only({"SumWertInt", "SumMinutenInt", "Kostensatz"}), "Kostensatz", Only({"Kostensatz"})},
        // Unchecking keeps the rest of the group.
        {Only({"SumWertInt"}), "SumWertExt", Only({"SumWertInt"})},
    };
    for (const Case& c : cases) EXPECT_EQ(AfterCheck(c.before, MeasureIndex(c.clicked)), c.after) << c.clicked;
}

TEST(AuswertRules, TheMeasuresKeepTheirUnitsAndTheLastSixAreTheKeyFigures) {
    ASSERT_EQ(Measures().size(), static_cast<size_t>(kMeasureCount));
    std::vector<int> keyFigures;
    for (int i = 0; i < kMeasureCount; ++i)
        if (IsKeyFigure(i)) keyFigures.push_back(i);
    EXPECT_EQ(keyFigures, (std::vector<int>{13, 14, 15, 16, 17, 18}));
    EXPECT_EQ(Measures()[MeasureIndex("summinutenint")].Group, 2);
    EXPECT_EQ(Measures()[MeasureIndex("SatzVerrProPraesenz")].Group, 3);
    EXPECT_EQ(MeasureIndex("nothing"), -1);
}

TEST(AuswertRules, AnEmptyOrZeroBarLimitShowsAll) {
    struct Case {
        const char* text;
        std::optional<int> max;
    };
    const Case cases[] = {{"3", 3}, {" 10 ", 10}, {"0", std::nullopt}, {"", std::nullopt},
                          {"-2", std::nullopt}, {"x", std::nullopt}, {"99999999999", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(MaxBars(c.text), c.max) << '"' << c.text << '"';
}

TEST(AuswertRules, ALevelIsTickedOnlyByItsWholeName) {
    struct Case {
        const char* text;
        const char* level;
        bool ticked;
    };
    const Case cases[] = {
        // The stored text of a level named "Junior Senior" names neither of the others.
        {"Junior Senior,", "Senior", false},
        {"Junior Senior,", "Junior", false},
        {"Junior Senior,", "Junior Senior", true},
        {"Senior,Junior,", "Junior", true},
        {"Senior, Junior, ", "Senior", true},
        {"Seniorin,", "Senior", false},
        {"", "Senior", false},
    };
    for (const Case& c : cases) EXPECT_EQ(LevelTicked(c.text, c.level), c.ticked) << c.text << " / " << c.level;
    EXPECT_EQ(LevelText({"Senior", "Junior Senior"}), "Senior,Junior Senior,");
    EXPECT_EQ(LevelText({}), "");
}

TEST(AuswertRules, TheProjectTypeTextIsACommaListOfIds) {
    EXPECT_EQ(TypeIds("12,7, 30,"), (std::set<int32_t>{7, 12, 30}));
    EXPECT_EQ(TypeIds("12,abc,1 or 1"), (std::set<int32_t>{12}));
    EXPECT_EQ(TypeText({30, 7}), "30,7");
}

TEST(AuswertRules, TheSortFollowsTheButtonNameAndTheStandardTextNamesControls) {
    EXPECT_EQ(SortExpression("btnSumWertInt"), "sumwertint");
    EXPECT_EQ(SortExpression("btnGewinnsatz"), "gewinnsatz");
    const std::string standard = StandardText({"chkSumMinutenInt", "btnSumMinutenInt"});
    EXPECT_EQ(standard, "chkSumMinutenInt,btnSumMinutenInt");
    EXPECT_TRUE(InStandard(standard, "CHKSUMMINUTENINT"));
    EXPECT_FALSE(InStandard(standard, "chkSumMinutenIntOffen"));
}

// Twenty grid columns with the indicator column.
TEST(AuswertRules, WithoutTheKeyFiguresTheGridEndsAfterTwentyColumns) {
    const std::vector<TGridColumn> all = GridColumns(true);
    const std::vector<TGridColumn> cut = GridColumns(false);
    EXPECT_EQ(all.size(), 30u);
    ASSERT_EQ(cut.size(), 19u);
    EXPECT_STREQ(cut.back().Caption, "Honorar verrechenbar unproduktiv");
    EXPECT_STREQ(all.back().Caption, "Kosten/Stunde");
    for (const TGridColumn& c : all) {
        const std::string expression = c.Expression;
        const bool ratio = expression.starts_with("proz") || expression.starts_with("satz");
        EXPECT_TRUE(!ratio || !c.Summed) << expression;
    }
}

}  // namespace
}  // namespace kalmor::test
