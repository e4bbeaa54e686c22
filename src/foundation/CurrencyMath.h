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
// value / den rounded, halves to even; den > 0.
inline int64_t DivHalfEven(int64_t value, int64_t den) {
    int64_t q = value / den;
    int64_t r = value % den;
    if (r < 0) {
        r += den;
        --q;
    }
    // value = q * den + r, 0 <= r < den.
    if (r > den - r || (r == den - r && (q & 1))) ++q;
    return q;
}
inline unsigned __int128 Magnitude(int64_t v) {
    return v < 0 ? static_cast<unsigned __int128>(-static_cast<__int128>(v)) : static_cast<unsigned __int128>(v);
}
}  // namespace detail

// a * num / den, rounded once. den must not be 0.
inline Currency MulDiv(Currency a, int64_t num, int64_t den) {
    int64_t p;
    if (den > 0 && !__builtin_mul_overflow(a.Scaled, num, &p) && p != INT64_MIN)
        return Currency::FromScaled(detail::DivHalfEven(p, den));
    if (den == 0) RaiseDivByZero();
    const bool negative = ((a.Scaled < 0) != (num < 0)) != (den < 0);
    return Currency::FromScaled(
        RoundExact(negative, detail::Magnitude(a.Scaled) * detail::Magnitude(num), 0, detail::Magnitude(den)));
}

// a * b (two amounts, or an amount and a quantity with four decimals).
inline Currency Mul(Currency a, Currency b) { return MulDiv(a, b.Scaled, 10000); }
// a * minutes / 60: the value of minutes at an hourly rate.
inline Currency MinutesAtRate(int64_t minutes, Currency hourlyRate) { return MulDiv(hourlyRate, minutes, 60); }
// a * percent / 100 (percent with four decimals: 7.7 % is 7.7000).
Currency Percent(Currency a, Currency percent);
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
// even multiple, or away from zero with halvesAway.
Currency RoundToStep(Currency a, Currency step, bool halvesAway = false);

// Parts that must add up to a rounded whole: the part with the largest
// absolute value (the first of equal ones) takes whole - sum(parts). Answers
// its index, -1 for no parts.
int AbsorbDifference(std::vector<Currency>& parts, Currency whole);

}  // namespace kalmor::curr
