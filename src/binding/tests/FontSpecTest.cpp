/*
 * Reads style lists into four flags and writes the flags back, both from one table. Reading
 * tolerates blanks, any order and foreign entries; writing gives the numbers in ascending order
 * without blanks.
 */
#include <gtest/gtest.h>

#include "binding/FontSpec.h"

using namespace kalmor;

TEST(FontSpec, StyleListsReadEachStyleNumber) {
    struct Case {
        const char* text;
        TFontStyles styles;
        // The text written back, which may differ from the input: "2,0" sets flags 0 and 2 and
        // returns as "0,2".
        const char* written;
    };
    const Case cases[] = {
        {"", {}, ""},
        {"0", {true, false, false, false}, "0"},
        {"2,0", {true, false, true, false}, "0,2"},
        {" 1 , 3 ", {false, true, false, true}, "1,3"},
        {"0,1,2,3", {true, true, true, true}, "0,1,2,3"},
        // Entries that are no style number are passed over.
        {"4,fett,,-1,02,1", {false, true, false, false}, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(FontStylesFromText(c.text), c.styles);
        EXPECT_EQ(FontStylesToText(c.styles), c.written);
    }
}
