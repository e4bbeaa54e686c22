/*
 * Checks the rules that turn the texts of grid column definitions into a plan for the grid,
 * without a widget. The first tests take single fields: colours, the name inside an additional
 * field call, and renderer names. The last one sends whole definitions through PlanGridColumns,
 * where these rules meet the visibility filter, the sort column and the defaults.
 */
#include "binding/GridDefRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Text.h"

using namespace kalmor;

namespace {
// The value has its top bit set and does not fit a signed 32-bit integer, so the braces need the
// explicit cast.
constexpr TColor clWindow{static_cast<std::int32_t>(0x80000005u)};
}

// The column's own text comes before the grid's, and the default colour applies when both are
// empty. A text that names no colour is kept as an expression, with the default as its colour:
// "aktiv" gives clWindow and the expression "aktiv".
TEST(GridDefRules, AColourFieldIsAColourOrAnExpressionPerRow) {
    struct Case {
        const char* own;
        const char* grid;
        TColor colour;
        const char* expression;
    };
    const std::vector<Case> cases = {
        {"clTransparent", "", clWhite, ""},
        {"clRed", "aktiv", clRed, ""},
        {"$00FFFFFF", "", clWhite, ""},
        {"aktiv", "", clWindow, "aktiv"},
        {"", "if aktiv then 'clRed' else 'clWhite' endif", clWindow, "if aktiv then 'clRed' else 'clWhite' endif"},
        {"", "clBtnFace", clBtnFace, ""},
        {"", "", clWindow, ""},
    };
    for (const Case& c : cases) {
        const TColumnColour colour = ColumnColourFromText(c.own, c.grid, clWindow);
        EXPECT_EQ(colour.Color, c.colour) << c.own << "/" << c.grid;
        EXPECT_EQ(colour.Expression, c.expression) << c.own << "/" << c.grid;
    }
    // Writing reverses this: an expression is written as it is, and the default colour becomes an
    // empty text, so that it reads back as the default.
    EXPECT_EQ(ColumnColourToText({clWindow, "aktiv"}, clWindow), "aktiv");
    EXPECT_EQ(ColumnColourToText({clWindow, ""}, clWindow), "");
    EXPECT_EQ(ColumnColourToText({clRed, ""}, clWindow), "clRed");
}

// The call is found in any letter case and anywhere in the expression; without a quoted name the
// result is empty.
TEST(GridDefRules, TheAdditionalFieldNameIsTakenFromInsideTheCall) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"zusatzfeldobj('Branche')", "Branche"},
        {"self.zusatzfeldobj('Branche').wert", "Branche"},
        {"ZusatzfeldInt('Anzahl Mitarbeiter')", "Anzahl Mitarbeiter"},
        {"projekt.zusatzfeldint('Rabatt') + 1", "Rabatt"},
        {"name", ""},
        {"zusatzfeldobj(", ""},
    };
    for (const auto& [expression, name] : cases) EXPECT_EQ(ZusatzfeldName(expression), name) << expression;
}

// The split is at the first point, so later points stay in the component name. Without a point the
// trimmed text is the component and the owner is empty.
TEST(GridDefRules, ARendererNameWithAPointNamesAGlobalComponent) {
    const TRendererName own = SplitRendererName(" rndZusatzfeld ");
    EXPECT_EQ(own.Owner, "");
    EXPECT_EQ(own.Component, "rndZusatzfeld");
    const TRendererName global = SplitRendererName("dbmQOR.MinuteRenderer.x");
    EXPECT_EQ(global.Owner, "dbmQOR");
    EXPECT_EQ(global.Component, "MinuteRenderer.x");
    // A component name is cut at 100 characters: of the 150 given, 100 remain.
    EXPECT_EQ(SplitRendererName("dbmQOR." + std::string(150, 'r')).Component.size(), 100u);
}

TEST(GridDefRules, TheColumnsFollowTheDefinitionsInOrder) {
    auto column = [](const char* expression, int sortOrder, const char* colour = "") {
        TGridColDefValues d;
        d.Expression = expression;
        d.WriteableExpression = expression;
        d.Titel = expression;
        d.SortOrder = sortOrder;
        d.Color = colour;
        return d;
    };
    // The second definition is hidden by the filter, so definitions[2] becomes Columns[1] and
    // definitions[3] becomes Columns[2].
    std::vector<TGridColDefValues> definitions = {column("datum", 1), column("dpIntern", 2),
                                                  column("minuten", 2, "clTransparent"), column("text", 0, "aktiv")};
    definitions[2].Summiert = true;
    definitions[3].ControlName = " cmbZusatzfeld ";
    definitions[3].WriteableExpression = "zusatzfeldobj('Branche')";
    definitions[2].RendererName = "dbmQOR.MinuteRenderer";
    // Matches "dp" at the very start in any letter case, so "DPB" is hidden too.
    auto visible = [](const std::string& expression) { return text::LowerCase(expression).rfind("dp", 0) != 0; };
    const TGridPlan plan = PlanGridColumns(definitions, "", "", visible);
    ASSERT_EQ(plan.Columns.size(), 3u);
    // The later sort order wins; a skipped column leaves no gap.
    EXPECT_EQ(plan.SortColumn, 1);
    // Comes from sort order 2 of "minuten"; 0 means that a column does not sort.
    EXPECT_EQ(plan.Order, coDescending);
    EXPECT_TRUE(plan.ShowSummary);
    EXPECT_EQ(plan.Columns[1].Colour.Color, clWhite);
    EXPECT_EQ(plan.Columns[1].Renderer.Owner, "dbmQOR");
    EXPECT_EQ(plan.Columns[2].Colour.Expression, "aktiv");
    EXPECT_TRUE(plan.Columns[2].ZusatzfeldCombo);
    // The definition had the same text in both expressions, and the plan leaves the writeable one
    // empty. The last column, where the two differ, keeps its own.
    EXPECT_EQ(plan.Columns[0].WriteableExpression, "");
    EXPECT_EQ(plan.Columns[2].WriteableExpression, "zusatzfeldobj('Branche')");
    // The definitions set no title colour or font, so these are the defaults.
    EXPECT_EQ(plan.Columns[0].TitleColor, clBtnFace);
    EXPECT_EQ(plan.Columns[0].TitleFont.Color, clWindowText);

    // Every definition hidden: no column after the fixed one, no sort.
    const TGridPlan none = PlanGridColumns({column("dpA", 1), column("DPB", 0)}, "", "", visible);
    EXPECT_TRUE(none.Columns.empty());
    EXPECT_EQ(none.SortColumn, -1);
}
