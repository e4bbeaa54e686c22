#include "binding/GridDefRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kalmor;

namespace {
constexpr TColor clWindow{static_cast<std::int32_t>(0x80000005u)};
}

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
    EXPECT_EQ(ColumnColourToText({clWindow, "aktiv"}, clWindow), "aktiv");
    EXPECT_EQ(ColumnColourToText({clWindow, ""}, clWindow), "");
    EXPECT_EQ(ColumnColourToText({clRed, ""}, clWindow), "clRed");
}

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

TEST(GridDefRules, ARendererNameWithAPointNamesAGlobalComponent) {
    const TRendererName own = SplitRendererName(" rndZusatzfeld ");
    EXPECT_EQ(own.Owner, "");
    EXPECT_EQ(own.Component, "rndZusatzfeld");
    const TRendererName global = SplitRendererName("dbmQOR.MinuteRenderer.x");
    EXPECT_EQ(global.Owner, "dbmQOR");
    EXPECT_EQ(global.Component, "MinuteRenderer.x");
    EXPECT_EQ(SplitRendererName("dbmQOR." + std::string(150, 'r')).Component.size(), 100u);
}
