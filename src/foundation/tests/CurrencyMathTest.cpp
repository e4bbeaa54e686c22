/*
 * Pins down the fixed-point arithmetic on Currency, whose Scaled field counts ten-thousandths in
 * an int64. Operands go in and results come out as scaled integers, so the comparisons themselves
 * add no rounding. Rows hold lambdas or plain numbers that a loop runs through the curr functions:
 * first rounding in products, quotients and steps, then the correction of a list of parts to a
 * given total, and last the errors at the ends of the range.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "foundation/CurrencyMath.h"
#include "platform/RuntimeErrors.h"
#include "testing/base/Messages.h"

using namespace kalmor;
using kalmor::test::MessageOf;

namespace {
// Takes the raw count of ten-thousandths, not a whole amount: C(10000) is 1.0000 and C(500) is
// 0.05.
Currency C(int64_t scaled) { return Currency::FromScaled(scaled); }
const Currency kStep05 = C(500);
// The two ends are not symmetric: kMin lies one further from zero than kMax, so its negation has
// no int64 value. Neg(kMin) and Mul(kMin, C(-10000)) below depend on that.
const Currency kMax = C(INT64_MAX);
const Currency kMin = C(INT64_MIN);
}  // namespace

// Values that are exact ties at four decimals or at the currency step round
// to the even neighbour; the double forms of the same expressions land
// elsewhere, which is why no amount passes through binary floating point.
TEST(CurrencyMath, ProductsAndQuotientsAreRoundedOnceHalvesToEven) {
    // 9 minutes at 10.50 per hour are exactly 1.5750: 1.60 at step 0.05.
    // In doubles it is 1.57499...: 31.4999... steps of 0.05, so 1.55.
    EXPECT_EQ(std::nearbyint(10.5 / 60 * 9 / 0.05), 31);
    // In scaled numbers 105000 * 9 / 60 is 15750 with no remainder. That is 31.5 steps of 500, a
    // true tie, which goes to the even 32 steps, or 16000.
    const Currency nine = curr::MinutesAtRate(9, C(105000));
    EXPECT_EQ(nine.Scaled, 15750);
    EXPECT_EQ(curr::RoundToStep(nine, kStep05).Scaled, 16000);
    // 7 minutes at 100 per hour are 11.6667, then 11.65 at step 0.05.
    const Currency seven = curr::MinutesAtRate(7, C(1000000));
    // 7000000 / 60 is 116666.67, rounded to 116667. That is 233.3 steps of 500, so the second
    // rounding goes down to 233 steps, 116500.
    EXPECT_EQ(seven.Scaled, 116667);
    EXPECT_EQ(curr::RoundToStep(seven, kStep05).Scaled, 116500);

    // The operation is kept as a function so that it runs inside the loop, next to the name that
    // its failure message prints.
    struct Case {
        const char* name;
        std::function<Currency()> compute;
        int64_t expected;
    };
    // Mul has to divide the raw product by 10000: 3 * 5000 gives 1.5 and goes to 2, while 1 * 5000
    // gives 0.5 and goes to 0. Percent divides by a further 100: 6500 * 77000 / 1000000 is 500.5,
    // a tie that goes to 500. The double 7.7 lies slightly above 7.7, so PercentFactor sees no tie
    // and gives 501.
    const std::vector<Case> cases = {
        {"0.0003 x 0.5000", [] { return curr::Mul(C(3), C(5000)); }, 2},           // 0.00015 -> 0.0002
        {"0.0001 x 0.5000", [] { return curr::Mul(C(1), C(5000)); }, 0},           // 0.00005 -> 0.0000
        {"-0.0003 x 0.5000", [] { return curr::Mul(C(-3), C(5000)); }, -2},
        {"0.65 x 7.7 %", [] { return curr::Percent(C(6500), C(77000)); }, 500},    // 0.05005 -> 0.0500
        {"0.75 x 7.7 %", [] { return curr::Percent(C(7500), C(77000)); }, 578},    // 0.05775 -> 0.0578
        {"0.65 x 7.7 % (double)", [] { return curr::PercentFactor(C(6500), 7.7); }, 501},  // 7.7 is 7.70000000000000017...
        {"1.0000 / 3", [] { return curr::DivInt(C(10000), 3); }, 3333},
        {"2.0000 / 3", [] { return curr::DivInt(C(20000), 3); }, 6667},
        {"0.0001 / 2", [] { return curr::DivInt(C(1), 2); }, 0},
        {"0.0003 / 2", [] { return curr::DivInt(C(3), 2); }, 2},
        {"-0.0003 / 2", [] { return curr::DivInt(C(-3), 2); }, -2},
        {"10.00 / 3.00", [] { return curr::Div(C(100000), C(30000)); }, 33333},
        {"10.00 / -4.00", [] { return curr::Div(C(100000), C(-40000)); }, -25000},
        {"100.00 x 1.1", [] { return curr::MulFactor(C(1000000), 1.1); }, 1100000},
        {"0.0003 x 0.5 (double)", [] { return curr::MulFactor(C(3), 0.5); }, 2},
        {"0.0001 x 0.5 (double)", [] { return curr::MulFactor(C(1), 0.5); }, 0},
        {"-100.00 x 0.3", [] { return curr::MulFactor(C(-1000000), 0.3); }, -300000},
        {"100.00 / 0.8", [] { return curr::DivFactor(C(1000000), 0.8); }, 1250000},
        {"1.0000 / 0.000001", [] { return curr::DivFactor(C(10000), 1e-6); }, 10000000000},
        {"1.0000 / 3.0", [] { return curr::DivFactor(C(10000), 3.0); }, 3333},
        // The product of two amounts exceeds int64 on the way, the result does not.
        {"100'000'000 x 1'000", [] { return curr::Mul(C(1000000000000), C(10000000)); }, 1000000000000000},
        {"max x 1 / 3", [] { return curr::MulDiv(kMax, 1, 3); }, 3074457345618258602},
        {"max x 3 / 3", [] { return curr::MulDiv(kMax, 3, 3); }, INT64_MAX},
        {"min / 1.0000", [] { return curr::Div(kMin, C(10000)); }, INT64_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(c.compute().Scaled, c.expected) << c.name;
}

TEST(CurrencyMath, RoundToStepHalvesToEvenOrAwayFromZero) {
    struct Case {
        int64_t in, step;
        int64_t even, away;
    };
    // A tie tells the two modes apart only if the lower step count is even: 20.5 steps give 20 or
    // 21, but 21.5 give 22 both ways. The rows with 10249 and -10251 lie just beside a tie, where
    // both modes must agree.
    const Case cases[] = {
        {10250, 500, 10000, 10500},    // 1.025: 20.5 steps
        {10750, 500, 11000, 11000},    // 1.075: 21.5 steps
        {-10250, 500, -10000, -10500},
        {-10750, 500, -11000, -11000},
        {10249, 500, 10000, 10000},
        {-10251, 500, -10500, -10500},
        {150, 100, 200, 200},          // 0.015 to the cent
        {250, 100, 200, 300},
        {-250, 100, -200, -300},
        {25000, 10000, 20000, 30000},  // 2.5 to the unit
        {0, 500, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(curr::RoundToStep(C(c.in), C(c.step)).Scaled, c.even) << c.in << " step " << c.step;
        // The third argument switches ties to away from zero; without it they go to the even step
        // count.
        EXPECT_EQ(curr::RoundToStep(C(c.in), C(c.step), true).Scaled, c.away) << c.in << " step " << c.step;
    }
    EXPECT_EQ(MessageOf<ERangeError>([] { curr::RoundToStep(C(100), C(0)); }),
              "RoundToStep: the step must be above 0");
}

TEST(CurrencyMath, LargestPartAbsorbsTheDifference) {
    std::vector<Currency> thirds = {C(333300), C(333300), C(333300)};
    // The parts sum to 999900, so 100 is missing from 1000000. Among equally large parts the first
    // takes it, and the result is the index of the changed part.
    EXPECT_EQ(curr::AbsorbDifference(thirds, C(1000000)), 0);
    EXPECT_EQ(thirds[0].Scaled, 333400);
    EXPECT_EQ(thirds[1].Scaled, 333300);
    EXPECT_EQ(thirds[2].Scaled, 333300);

    // The largest absolute value, a negative part included.
    std::vector<Currency> mixed = {C(100000), C(-500000), C(200000)};
    // The sum is -200000 and the target -200100, so -100 goes to the part at index 1, whose
    // absolute value of 500000 is the largest.
    EXPECT_EQ(curr::AbsorbDifference(mixed, C(-200100)), 1);
    EXPECT_EQ(mixed[1].Scaled, -500100);

    // With no part to take the difference there is no index to return, hence -1.
    std::vector<Currency> none;
    EXPECT_EQ(curr::AbsorbDifference(none, C(100)), -1);
}

TEST(CurrencyMath, TheExtremesRaiseRatherThanWrap) {
    const char* overflow = "Currency overflow";
    // Several rows sit right at the edge. FromInt gets the first whole number whose scaled form no
    // longer fits, and kMin times -1.0000 would be exactly one above kMax. In MulDiv it is the
    // result that counts, not the product on the way: 4 / 3 raises here, while 3 / 3 passes in the
    // table further up.
    const std::vector<std::function<void()>> raising = {
        [] { curr::Add(kMax, C(1)); },
        [] { curr::Sub(kMin, C(1)); },
        [] { curr::Neg(kMin); },
        [] { curr::MulInt(kMax, 2); },
        [] { curr::FromInt(INT64_MAX / 10000 + 1); },
        [] { curr::Mul(kMax, C(20000)); },
        [] { curr::Mul(kMin, C(-10000)); },
        [] { curr::Div(kMax, C(5000)); },
        [] { curr::MulDiv(kMax, 4, 3); },
        [] { curr::Percent(kMax, C(2000000)); },
        [] { curr::MulFactor(kMax, 1.5); },
        [] { curr::MulFactor(C(1), 1e300); },
        [] { curr::DivFactor(kMax, 0.5); },
        [] { curr::DivFactor(C(10000), 1e-300); },
        [] { curr::RoundToStep(kMax, kStep05); },  // the nearest multiple lies above the range
    };
    for (size_t i = 0; i < raising.size(); ++i) EXPECT_EQ(MessageOf<EIntOverflow>(raising[i]), overflow) << i;

    // A zero divisor has its own exception type, apart from overflow. That holds for the double
    // divisor too, where plain floating point would give infinity.
    EXPECT_EQ(MessageOf<EDivByZero>([] { curr::Div(C(1), C(0)); }), "Division by zero");
    EXPECT_EQ(MessageOf<EDivByZero>([] { curr::DivInt(C(1), 0); }), "Division by zero");
    EXPECT_EQ(MessageOf<EDivByZero>([] { curr::DivFactor(C(1), 0.0); }), "Division by zero");
    EXPECT_EQ(MessageOf<EInvalidOp>([] { curr::MulFactor(C(1), std::numeric_limits<double>::quiet_NaN()); }), "Invalid floating point operation");
    // Tiny factors give zero, not an error.
    EXPECT_EQ(curr::MulFactor(kMax, 1e-300).Scaled, 0);
}
