// Numbers written by a picture: sections, digits, separators and rounding,
// amounts from their exact decimals.
#include "platform/NumberFormat.h"

#include <gtest/gtest.h>

namespace kalmor {
namespace {

TEST(NumberFormat, PicturesWriteAmountsExactly) {
    const TFormatSettings fs = SwissGermanFormatSettings();
    struct Case {
        const char* picture;
        // Counts ten-thousandths: 12345000 is 1234.50 and 50 is 0.005, so the table works on
        // integers and no binary fraction interferes.
        int64_t scaled;
        const char* text;
    };
    // A second section formats negatives and brings its own sign or brackets; a lone section gets
    // a minus in front. Halves round away from zero: 50 gives 0.01, while -40 rounds to zero and
    // loses its sign.
    const Case cases[] = {
        {"#,0.00;-#,0.00", 12345000, "1'234.50"}, {"#,0.00;-#,0.00", -12345000, "-1'234.50"},
        {"#,0.00;(#,0.00)", -12345000, "(1'234.50)"}, {"$#,0;($#,0)", 12345000, "$1'235"},
        {"#,0.00", 6000, "0.60"},                  {"0.00", 50, "0.01"},
        {"0.00", -50, "-0.01"},                    {"0.00", -40, "0.00"},
        {"#,0", 0, "0"},                           {"0 %", -12344000, "-1234 %"},
        {"0.00 %", -12344000, "-1234.40 %"},       {"#.##", 12000, "1.2"},
        {"#,0.00;-#,0.00;'null'", 0, "null"},      {"0.000000", 10001, "1.000100"},
        {"-#,0.00", 0, "-0.00"},                   {"-#,0.00", 12345000, "-1'234.50"},  // "-" is a literal
        {"#,0.00", 9223372036854775807, "922'337'203'685'477.58"},
        {"#,0.00", -9223372036854775807 - 1, "-922'337'203'685'477.58"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFloat(c.picture, Currency::FromScaled(c.scaled), fs), c.text) << c.picture << " " << c.scaled;
}

// The double nearest to 1.005 lies slightly below it, so rounding the binary value would give
// 1.00; 1.01 needs the short decimal text.
TEST(NumberFormat, FloatsRoundHalfAwayFromZeroOnTheirDecimalText) {
    const TFormatSettings fs = SwissGermanFormatSettings();
    EXPECT_EQ(FormatFloat("0.00", 1.005, fs), "1.01");
    EXPECT_EQ(FormatFloat("0.00", 2.675, fs), "2.68");
    EXPECT_EQ(FormatFloat("#,0.00;-#,0.00", -1234.4, fs), "-1'234.40");
    EXPECT_EQ(FormatFloat("0", 9.5, fs), "10");
    // The carry runs through six nines and adds a digit, which also needs a new separator.
    EXPECT_EQ(FormatFloat("#,0", 999999.5, fs), "1'000'000");
}

}  // namespace
}  // namespace kalmor
