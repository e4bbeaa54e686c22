#pragma once
// Exact arithmetic of amounts (namespace curr). An amount is a Currency: an
// int64 of ten-thousandths. Sums and differences are exact; a product or
// quotient (of two amounts, of an amount and a count, minutes, a percentage
// or a fraction num / den) is computed exactly on 128 bits and rounded once to
// four decimals, halves to the even neighbour. Exchange rates and scale
// factors are doubles: their product with an amount takes the double's exact
// binary value and is rounded the same way, so no amount passes through
// binary floating point. A result outside the range of Currency raises
// EIntOverflow ("Currency overflow"); a division by zero raises EDivByZero.
//
// Minutes at an hourly rate are one expression: MulDiv(rate, minutes, 60)
// (7 minutes at 100.00 are 11.6667), never rate / 60 * minutes.
#include <cstdint>
#include <vector>

#include "base/Variant.h"

namespace kalmor::curr {

[[noreturn]] void RaiseOverflow();
[[noreturn]] void RaiseDivByZero();

// round(|p| * 2^shift / q) for a 128-bit p, q > 0, any shift; the sign is
// applied afterwards. The slow path of the operations below.
int64_t RoundExact(bool negative, unsigned __int128 p, int shift, unsigned __int128 q);

// Whole numbers as amounts (3 -> 3.0000).
inline Currency FromInt(int64_t value) {
    int64_t scaled;
    if (__builtin_mul_overflow(value, int64_t{10000}, &scaled)) RaiseOverflow();
    return Currency::FromScaled(scaled);
}

inline Currency Add(Currency a, Currency b) {
    int64_t r;
    if (__builtin_add_overflow(a.Scaled, b.Scaled, &r)) RaiseOverflow();
    return Currency::FromScaled(r);
}
inline Currency Sub(Currency a, Currency b) {
    int64_t r;
    if (__builtin_sub_overflow(a.Scaled, b.Scaled, &r)) RaiseOverflow();
    return Currency::FromScaled(r);
}
inline Currency Neg(Currency a) { return Sub(Currency{}, a); }
inline Currency Abs(Currency a) { return a.Scaled < 0 ? Neg(a) : a; }

// An amount times a whole number (a count, minutes): exact.
inline Currency MulInt(Currency a, int64_t n) {
    int64_t r;
    if (__builtin_mul_overflow(a.Scaled, n, &r)) RaiseOverflow();
    return Currency::FromScaled(r);
}

namespace detail {
#define KALMOR_CURR_INLINE [[gnu::always_inline]] inline
// value / den rounded, halves to even; den > 0. Inlined, so that a constant
// den divides by multiplying.
KALMOR_CURR_INLINE int64_t DivHalfEven(int64_t value, int64_t den) {
    int64_t q = value / den;
    int64_t r = value % den;
    // To value = q * den + r with 0 <= r < den, then up at more than a half
    // or at a half with q odd; without branches (the signs are random).
    const int64_t negative = r >> 63;
    r += den & negative;
    q += negative;
    const int64_t rest = den - r;
    return q + static_cast<int64_t>((r > rest) | ((r == rest) & static_cast<bool>(q & 1)));
}
KALMOR_CURR_INLINE Currency StepRound(Currency a, int64_t step, bool halvesAway) {
    int64_t q = a.Scaled / step;
    const int64_t r = a.Scaled % step;
    const int64_t magnitude = r < 0 ? -r : r;
    const int64_t rest = step - magnitude;
    const bool up = (magnitude > rest) | ((magnitude == rest) & (halvesAway | static_cast<bool>(q & 1)));
    q += static_cast<int64_t>(up) * ((a.Scaled >> 63) | 1);
    int64_t result;
    if (__builtin_mul_overflow(q, step, &result)) RaiseOverflow();
    return Currency::FromScaled(result);
}
// The 128-bit path of MulDiv, and RoundToStep of other steps.
Currency MulDivExact(Currency a, int64_t num, int64_t den);
Currency RoundToAnyStep(Currency a, Currency step, bool halvesAway);
}  // namespace detail

// a * num / den, rounded once. den must not be 0.
KALMOR_CURR_INLINE Currency MulDiv(Currency a, int64_t num, int64_t den) {
    int64_t p;
    if (den > 0 && !__builtin_mul_overflow(a.Scaled, num, &p)) return Currency::FromScaled(detail::DivHalfEven(p, den));
    return detail::MulDivExact(a, num, den);
}

// a * b (two amounts, or an amount and a quantity with four decimals).
KALMOR_CURR_INLINE Currency Mul(Currency a, Currency b) { return MulDiv(a, b.Scaled, 10000); }
// a * minutes / 60: the value of minutes at an hourly rate.
KALMOR_CURR_INLINE Currency MinutesAtRate(int64_t minutes, Currency hourlyRate) { return MulDiv(hourlyRate, minutes, 60); }
// a * percent / 100 (percent with four decimals: 7.7 % is 7.7000).
KALMOR_CURR_INLINE Currency Percent(Currency a, Currency percent) { return MulDiv(a, percent.Scaled, 1000000); }
// a / b; raises EDivByZero for b = 0.
Currency Div(Currency a, Currency b);
// a / n.
inline Currency DivInt(Currency a, int64_t n) { return MulDiv(a, 1, n); }
// a times a double factor (an exchange rate, a scale factor), and a divided
// by one; the double's exact value. A factor that is not finite raises
// EInvalidOp; dividing by 0 raises EDivByZero.
Currency MulFactor(Currency a, double factor);
Currency DivFactor(Currency a, double factor);
// a * percent / 100 with a double percentage (a rate of the model stored as
// a float): exact in the double's value.
Currency PercentFactor(Currency a, double percent);

// The multiple of step nearest to a (step > 0; 0.05 is 500): halves to the
// even multiple, or away from zero with halvesAway. A step not above 0
// raises ERangeError.
KALMOR_CURR_INLINE Currency RoundToStep(Currency a, Currency step, bool halvesAway = false) {
    switch (step.Scaled) {
    case 100: return detail::StepRound(a, 100, halvesAway);
    case 500: return detail::StepRound(a, 500, halvesAway);
    case 1000: return detail::StepRound(a, 1000, halvesAway);
    case 10000: return detail::StepRound(a, 10000, halvesAway);
    default: return detail::RoundToAnyStep(a, step, halvesAway);
    }
}

// Parts that must add up to a rounded whole: the part with the largest
// absolute value (the first of equal ones) takes whole - sum(parts). Answers
// its index, -1 for no parts.
int AbsorbDifference(std::vector<Currency>& parts, Currency whole);

}  // namespace kalmor::curr

#undef KALMOR_CURR_INLINE
