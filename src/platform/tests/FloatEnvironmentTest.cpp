/*
 * Checks that a FloatEnvironmentScope reports just the faults raised inside it and hands the
 * caller's exception flags and rounding mode back when it ends. The tests set up a caller state,
 * raise real faults within one or two nested scopes, and then look at the state left behind.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

#include "platform/FloatEnvironment.h"

using namespace kalmor;

namespace {
// Being volatile, these operands are read at run time, so the divisions and products really
// execute and raise their flags instead of being folded by the compiler.
volatile double zero = 0.0;
volatile double big = 1e308;
}  // namespace

TEST(FloatEnvironment, ReportsFaultsAndRestoresTheCallersFlags) {
    std::feclearexcept(FE_ALL_EXCEPT);
    std::feraiseexcept(FE_INEXACT);
    {
        FloatEnvironmentScope scope;
        EXPECT_EQ(scope.Faults(), ffNone);
        volatile double r = 1.0 / zero;
        (void)r;
        EXPECT_EQ(scope.Faults(), ffDivByZero);
        // The flags are sticky: without this, the division by zero would still be reported beside
        // the next fault.
        scope.Clear();
        r = zero / zero;
        EXPECT_EQ(scope.Faults(), ffInvalid);
        scope.Clear();
        r = big * big;
        EXPECT_TRUE(scope.Faults() & ffOverflow);
    }
    EXPECT_TRUE(std::fetestexcept(FE_INEXACT));
    EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW));
}

// Whatever the caller left (a fault raised, other rounding, a scope around
// it), the scope starts without faults, computes rounding to nearest when
// asked, and gives the caller back exactly what it had.
TEST(FloatEnvironment, StartsCleanAndRestoresWhatEachCallerLeft) {
    struct Case {
        const char* name;
        int callerFlags;
        int callerRounding;
    };
    const Case cases[] = {
        {"nothing raised", 0, FE_TONEAREST},
        {"inexact raised", FE_INEXACT, FE_TONEAREST},
        {"division by zero raised", FE_DIVBYZERO | FE_INEXACT, FE_TONEAREST},
        {"invalid and overflow raised, rounding upward", FE_INVALID | FE_OVERFLOW, FE_UPWARD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::feclearexcept(FE_ALL_EXCEPT);
        std::fesetround(c.callerRounding);
        if (c.callerFlags != 0) std::feraiseexcept(c.callerFlags);
        int rounding = -1;
        {
            FloatEnvironmentScope outer(true);
            EXPECT_EQ(outer.Faults(), ffNone);
            rounding = std::fegetround();
            {
                // A scope inside a scope: its fault stays its own.
                FloatEnvironmentScope inner(true);
                EXPECT_EQ(inner.Faults(), ffNone);
                volatile double r = 1.0 / zero;
                (void)r;
                EXPECT_EQ(inner.Faults(), ffDivByZero);
            }
            // The inner scope's division by zero must be gone here, because its end restored the
            // flags the outer scope had.
            EXPECT_EQ(outer.Faults(), ffNone);
            volatile double r = zero / zero;
            (void)r;
            EXPECT_EQ(outer.Faults(), ffInvalid);
        }
        // The caller's state is read first and then reset before any check, so that upward
        // rounding does not leak into the checks or into later tests.
        const int after = std::fetestexcept(FE_ALL_EXCEPT);
        const int roundingAfter = std::fegetround();
        std::fesetround(FE_TONEAREST);
        std::feclearexcept(FE_ALL_EXCEPT);
        EXPECT_EQ(rounding, FE_TONEAREST);
        EXPECT_EQ(after, c.callerFlags);
        EXPECT_EQ(roundingAfter, c.callerRounding);
    }
}
