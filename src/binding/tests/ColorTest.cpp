/*
 * Checks the conversion between colours and their texts in both directions, including texts that
 * must give no colour. The numbers rest on the byte order of TColor: red is the lowest byte and
 * blue the third.
 */
#include <gtest/gtest.h>

#include "binding/Color.h"

using namespace kalmor;

TEST(Color, TextsReadAsNamesOrNumbers) {
    struct Case {
        const char* text;
        std::optional<TColor> color;
    };
    // Decimal and hexadecimal texts meet in the same 32 bits: -2147483633 is $8000000F, system
    // colour 15. $100000000 and 4294967296 are both 2^32, one past what 32 bits hold.
    const Case cases[] = {
        {"clWhite", clWhite},
        {"CLBTNFACE", clBtnFace},
        {"  clRed ", clRed},
        {"clTransparent", std::nullopt},  // no colour of its own: callers decide what it means
        {"$00FF0000", TColor::FromRGB(0, 0, 255)},
        {"$8000000F", clBtnFace},
        {"255", clRed},
        {"-2147483633", clBtnFace},
        {"$100000000", std::nullopt},
        {"4294967296", std::nullopt},
        {"$", std::nullopt},
        {"12ab", std::nullopt},
        {"", std::nullopt},
        {"Person.Farbe", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ColorFromText(c.text), c.color);
    }
}

TEST(Color, TextOfAColourIsItsNameOrItsNumber) {
    EXPECT_EQ(ColorToText(clBtnShadow), "clBtnShadow");
    EXPECT_EQ(ColorToText(TColor{0x7F7FFF}), "$007F7FFF");
    // Red goes into the lowest byte, so the hexadecimal text reads blue, green, red: 56, 34, 12.
    EXPECT_EQ(ColorToText(TColor::FromRGB(0x12, 0x34, 0x56)), "$00563412");
    // Every name reads back as the colour it was written from.
    for (TColor c : {clNone, clDefault, clBlack, clWhite, clWindowText, TColor{static_cast<int32_t>(0x8000001Eu)}})
        EXPECT_EQ(ColorFromText(ColorToText(c)), c);
    EXPECT_EQ(TColor::FromRGB(1, 2, 3).Blue(), 3);
    EXPECT_EQ(clBtnFace.SystemIndex(), 15);
    EXPECT_EQ(clRed.SystemIndex(), -1);
}
