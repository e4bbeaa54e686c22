/*
 * Checks where the drop-down list of a lookup combo is placed and how large it is, by running one
 * base geometry through cases that vary items, rows, width, position and style.
 */
#include "binding/KernLookupDropDown.h"

#include <gtest/gtest.h>

using namespace kalmor;

TEST(LookupDropDown, TheListOpensBelowOrAboveTheComboAndFitsItsItems) {
    TKernDropDownGeometry combo;
    combo.ItemHeight = 16;
    combo.BorderWidth = 1;
    combo.BorderHeight = 1;
    combo.ClientOriginX = 102;
    combo.ClientOriginY = 201;
    combo.ClientHeight = 21;
    combo.ComboWidth = 150;
    combo.ComboHeight = 25;
    combo.ScreenHeight = 768;
    struct Case {
        const char* name;
        int items, dropDownCount, dropDownWidth, originY;
        bool newStyle;
        TKernRect want;
    };
    // With a row height of 16, three items need 3 * 16 + 4 = 52, so the list runs from 224 to 276.
    // With the origin at 740 it would start at 763 and end at 815, below the screen height of 768;
    // it therefore ends at 740 and starts at 688.
    const Case cases[] = {
        {"3 items, 8 rows: 3 rows + 4", 3, 8, 0, 201, true, {100, 224, 252, 276}},
        {"20 items: 8 rows + 2", 20, 8, 0, 201, true, {100, 224, 252, 354}},
        {"0 rows count as one", 20, 0, 0, 201, true, {100, 224, 252, 242}},
        {"no room below: above", 3, 8, 0, 740, true, {100, 688, 252, 740}},
        {"an own width", 3, 8, 300, 201, true, {100, 224, 400, 276}},
        {"old style: right-aligned under the edge", 3, 8, 0, 201, false, {106, 225, 252, 277}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TKernDropDownGeometry g = combo;
        g.Items = c.items;
        g.DropDownCount = c.dropDownCount;
        g.DropDownWidth = c.dropDownWidth;
        g.ClientOriginY = c.originY;
        g.NewStyle = c.newStyle;
        const TKernRect place = KernLookupDropDownPlace(g);
        EXPECT_EQ(place.Left, c.want.Left);
        EXPECT_EQ(place.Top, c.want.Top);
        EXPECT_EQ(place.Right, c.want.Right);
        EXPECT_EQ(place.Bottom, c.want.Bottom);
        // Holds only for the cases with 3 items and 8 rows.
        if (c.items < c.dropDownCount) {
            EXPECT_EQ(place.Bottom - place.Top, c.items * g.ItemHeight + 4);
        }
    }
}
