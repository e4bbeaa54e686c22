#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>

#include "platform/FloatEnvironment.h"

using namespace kalmor;

namespace {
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
