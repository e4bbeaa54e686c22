/*
 * Tests the arithmetic, text and matching rules as plain functions, without an expression or
 * object space. Tables cover ordinary values and the edges of the 32-bit range, and failures are
 * turned into short strings so that they compare like results. Integer rules refuse what does not
 * fit, and text rules count characters, not bytes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ocl/KernOclError.h"
#include "ocl/KernOclOperationRules.h"
#include "platform/RuntimeErrors.h"

using namespace kalmor;

namespace {

// Maps an exception to a text and gives "none" if nothing was raised. An exception of another type
// is not caught and fails the test.
template <class F>
std::string RaisedErrorOf(F f) {
    try {
        f();
    } catch (const EKernOclRunTimeError& e) {
        return std::string("runtime:") + e.what();
    } catch (const ERangeError&) {
        return "range";
    } catch (const EInvalidOp&) {
        return "invalid";
    }
    return "none";
}

}  // namespace

TEST(OclOperationRules, IntegerDivisionTruncatesAndRefusesWhatDoesNotFit) {
    // Quotient and remainder must satisfy a = div * b + mod, with the remainder taking the sign of
    // a: for -7 and 2, -3 * 2 + -1 = -7.
    struct Case { int32_t a, b, div, mod; } cases[] = {
        {7, 2, 3, 1}, {-7, 2, -3, -1}, {7, -2, -3, 1}, {-7, -2, 3, -1}, {0, 5, 0, 0},
        {std::numeric_limits<int32_t>::min(), 1, std::numeric_limits<int32_t>::min(), 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OclIntDiv(c.a, c.b), c.div) << c.a << " div " << c.b;
        EXPECT_EQ(OclIntMod(c.a, c.b), c.mod) << c.a << " mod " << c.b;
    }
    EXPECT_EQ(RaisedErrorOf([] { OclIntDiv(7, 0); }), "runtime:0:Division By Zero");
    EXPECT_EQ(RaisedErrorOf([] { OclIntMod(7, 0); }), "runtime:0:Division By Zero");
    // The true quotient, 2147483648, does not fit in 32 bits, so it is refused with the same
    // message as a zero divisor. The remainder does exist and is 0.
    EXPECT_EQ(RaisedErrorOf([] { OclIntDiv(std::numeric_limits<int32_t>::min(), -1); }), "runtime:0:Division By Zero");
    EXPECT_EQ(OclIntMod(std::numeric_limits<int32_t>::min(), -1), 0);
}

TEST(OclOperationRules, RoundsHalfToEvenAndFloorsDown) {
    struct Case { double value; int32_t round, floor; } cases[] = {
        {2.5, 2, 2}, {3.5, 4, 3}, {-2.5, -2, -3}, {-0.5, 0, -1}, {0.49, 0, 0}, {-7.2, -7, -8},
        {2147483647.0, 2147483647, 2147483647},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OclRound(c.value), c.round) << c.value;
        EXPECT_EQ(OclFloor(c.value), c.floor) << c.value;
    }
    EXPECT_EQ(RaisedErrorOf([] { OclRound(3e9); }), "range");
    EXPECT_EQ(RaisedErrorOf([] { OclFloor(-3e9); }), "range");
    EXPECT_EQ(RaisedErrorOf([] { OclRound(std::nan("")); }), "invalid");
}

TEST(OclOperationRules, CutsAndPadsTexts) {
    // Places are 1-based and inclusive, and the length is to - from + 1 before the start is moved
    // up to 1: 0 to 2 gives three characters, "abc". The last entry's length exceeds 32 bits.
    struct Sub { const char* s; int32_t from, to; const char* expected; } subs[] = {
        {"abcdef", 2, 4, "bcd"}, {"abcdef", 0, 2, "abc"}, {"abcdef", 5, 10, "ef"}, {"abcdef", 4, 2, ""},
        {"abcdef", 7, 9, ""}, {"Grüße", 3, 4, "üß"}, {"abc", -2147483647, 2147483647, "abc"},
    };
    for (const auto& c : subs) EXPECT_EQ(OclSubString(c.s, c.from, c.to), c.expected) << c.s << c.from << c.to;

    // Zeros go before the sign, as in "00-5". An empty filler raises an error only if padding is
    // needed, so width 0 passes.
    struct Pad { int32_t n, width; const char* filler; const char* pad; const char* postPad; } pads[] = {
        {5, 3, "0", "005", "500"}, {5, 4, "ab", "bab5", "5aba"}, {12345, 3, "0", "12345", "12345"},
        {-5, 4, "0", "00-5", "-500"}, {5, 3, "ä", "ää5", "5ää"}, {5, 0, "", "5", "5"},
    };
    for (const auto& c : pads) {
        EXPECT_EQ(OclPad(c.n, c.width, c.filler), c.pad) << c.n << "/" << c.width;
        EXPECT_EQ(OclPostPad(c.n, c.width, c.filler), c.postPad) << c.n << "/" << c.width;
    }
    EXPECT_EQ(RaisedErrorOf([] { OclPad(5, 3, ""); }),
              "runtime:0:Trying to pad with an empty string doesn't really get me anywhere...");
    // Letters outside ASCII keep their case.
    EXPECT_EQ(OclToUpper("abc Grüße"), "ABC GRüßE");
    EXPECT_EQ(OclToLower("ÄBC"), "Äbc");
}

TEST(OclOperationRules, MatchesLikePatternsAndRegularExpressions) {
    // The whole text must match, and only % and _ are wildcards; a backslash does not escape them.
    // Ignoring case does cover ü, unlike OclToUpper.
    struct Case { const char* s; const char* pattern; bool like, likeInsensitive; } cases[] = {
        {"abc", "a%", true, true}, {"abc", "A%", false, true}, {"abc", "a_c", true, true},
        {"abc", "a.c", false, false}, {"a.c", "a.c", true, true}, {"abc", "%b%", true, true},
        {"abc", "b%", false, false}, {"abc", "ab", false, false}, {"a[b]c", "a[b]c", true, true},
        {"50% off", "50\\% off", false, false}, {"x*y", "x*y", true, true}, {"Grüße", "GRÜ%", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OclSqlLike(c.s, c.pattern, true), c.like) << c.s << " like " << c.pattern;
        EXPECT_EQ(OclSqlLike(c.s, c.pattern, false), c.likeInsensitive) << c.s << " ilike " << c.pattern;
    }
    EXPECT_TRUE(OclRegExpMatch("abbbc", "b+"));
    EXPECT_FALSE(OclRegExpMatch("abc", "^b"));
    EXPECT_FALSE(OclRegExpMatch("ABC", "abc"));  // case-sensitive
}
