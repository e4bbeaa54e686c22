/*
 * Computes products and quotients of money amounts held as 64-bit integers, ten thousand to the
 * unit, and rounds only once, at the end. An operation is brought to a sign, a 128-bit magnitude,
 * a power of two and a divisor, which RoundExact turns into the nearest integer, ties going to the
 * even one. Double factors are first split into an odd integer and a power of two, so they count
 * with their exact binary value.
 */
#include "foundation/CurrencyMath.h"

#include <cmath>
#include <cstring>

#include "platform/RuntimeErrors.h"

namespace kalmor::curr {

namespace {

using u128 = unsigned __int128;

constexpr u128 kTwo63 = u128{1} << 63;

// Widened before negating, because -INT64_MIN does not fit in 64 bits.
u128 Magnitude(int64_t v) { return v < 0 ? static_cast<u128>(-static_cast<__int128>(v)) : static_cast<u128>(v); }

int64_t Signed(bool negative, u128 magnitude) {
    // The negative side reaches one further: 2^63 is valid only as INT64_MIN.
    if (magnitude > (negative ? kTwo63 : kTwo63 - 1)) RaiseOverflow();
    return negative ? static_cast<int64_t>(-static_cast<__int128>(magnitude)) : static_cast<int64_t>(magnitude);
}

// A finite, non-zero double as mantissa * 2^exponent with an odd mantissa of
// at most 53 bits.
struct Binary {
    uint64_t Mantissa;
    int Exponent;
};

Binary Decompose(double factor) {
    uint64_t bits;
    std::memcpy(&bits, &factor, sizeof bits);
    const int field = static_cast<int>((bits >> 52) & 0x7ff);
    uint64_t mantissa = bits & ((uint64_t{1} << 52) - 1);
    if (field != 0) mantissa |= uint64_t{1} << 52;  // normal: the hidden bit
    const int zeros = __builtin_ctzll(mantissa);    // the factor is not 0
    // For 2.5 this gives mantissa 5 and exponent -1. Subnormals have field 0 but share the
    // exponent of field 1.
    return {mantissa >> zeros, (field != 0 ? field : 1) - 1075 + zeros};
}

void CheckFinite(double factor) {
    // Decompose would read infinity or NaN as an ordinary number, so callers check first, even
    // when the amount is 0.
    if (!std::isfinite(factor)) throw EInvalidOp();
}

}  // namespace

void RaiseOverflow() { throw EIntOverflow("Currency overflow"); }
void RaiseDivByZero() { throw EDivByZero(); }

// Rounds p * 2^shift / q, with p and q as magnitudes and the sign applied last.
int64_t RoundExact(bool negative, u128 p, int shift, u128 q) {
    if (q == 0) RaiseDivByZero();
    if (p == 0) return 0;
    u128 quot = q == 1 ? p : p / q;
    u128 rem = q == 1 ? 0 : p % q;
    bool up;
    if (shift >= 0) {
        // q stays below 2^64 in every use, so rem << 63 fits.
        while (shift > 0) {
            if (quot >= kTwo63) RaiseOverflow();
            const int c = shift < 63 ? shift : 63;
            const u128 r = rem << c;
            // Long division in steps of up to 63 bits: for p = 1, q = 3, shift = 2 the remainder 1
            // becomes 4, giving quotient 1 and remainder 1.
            quot = (quot << c) + r / q;
            rem = r % q;
            shift -= c;
        }
        // Comparing with q - rem avoids doubling the remainder.
        up = (rem > q - rem) | ((rem == q - rem) & static_cast<bool>(quot & 1));
    } else {
        // value = (quot + rem / q) / 2^j; every p here is below 2^127.
        const int j = -shift;
        if (j >= 128) return 0;
        const u128 low = quot & ((u128{1} << j) - 1);
        const u128 half = u128{1} << (j - 1);
        quot >>= j;
        // A remainder left by q lifts an apparent tie above the half. Without one, 5 / 2 goes to 2
        // and 7 / 2 to 4.
        up = (low > half) | ((low == half) & ((rem > 0) | static_cast<bool>(quot & 1)));
    }
    quot += up;  // without a branch: which way a value rounds is random
    return Signed(negative, quot);
}

Currency Div(Currency a, Currency b) {
    if (b.Scaled == 0) RaiseDivByZero();
    // Moves the sign to the numerator; INT64_MIN cannot be negated and keeps its negative divisor.
    if (b.Scaled < 0 && b.Scaled != INT64_MIN) return MulDiv(a, -10000, -b.Scaled);
    return MulDiv(a, 10000, b.Scaled);
}

Currency MulFactor(Currency a, double factor) {
    CheckFinite(factor);
    if (factor == 0 || a.Scaled == 0) return Currency{};
    const Binary b = Decompose(factor);
    const bool negative = (a.Scaled < 0) != (factor < 0);
    return Currency::FromScaled(RoundExact(negative, Magnitude(a.Scaled) * b.Mantissa, b.Exponent, 1));
}

Currency DivFactor(Currency a, double factor) {
    CheckFinite(factor);
    if (factor == 0) RaiseDivByZero();
    if (a.Scaled == 0) return Currency{};
    const Binary b = Decompose(factor);
    const bool negative = (a.Scaled < 0) != (factor < 0);
    // Dividing by mantissa * 2^e is dividing by the mantissa and shifting by -e.
    return Currency::FromScaled(RoundExact(negative, Magnitude(a.Scaled), -b.Exponent, b.Mantissa));
}

Currency PercentFactor(Currency a, double percent) {
    CheckFinite(percent);
    if (percent == 0 || a.Scaled == 0) return Currency{};
    const Binary b = Decompose(percent);
    const bool negative = (a.Scaled < 0) != (percent < 0);
    // The 100 stays in the divisor, since 0.01 has no exact double.
    return Currency::FromScaled(RoundExact(negative, Magnitude(a.Scaled) * b.Mantissa, b.Exponent, 100));
}

Currency detail::MulDivExact(Currency a, int64_t num, int64_t den) {
    if (den == 0) RaiseDivByZero();
    const bool negative = ((a.Scaled < 0) != (num < 0)) != (den < 0);
    return Currency::FromScaled(RoundExact(negative, Magnitude(a.Scaled) * Magnitude(num), 0, Magnitude(den)));
}

Currency detail::RoundToAnyStep(Currency a, Currency step, bool halvesAway) {
    if (step.Scaled <= 0) throw ERangeError("RoundToStep: the step must be above 0");
    return StepRound(a, step.Scaled, halvesAway);
}

int AbsorbDifference(std::vector<Currency>& parts, Currency whole) {
    if (parts.empty()) return -1;
    Currency sum;
    int largest = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        sum = Add(sum, parts[i]);
        // The strict comparison keeps the first of equal parts: three of 33.33 against 100.00 give
        // 33.34, 33.33, 33.33 and index 0.
        if (Magnitude(parts[i].Scaled) > Magnitude(parts[largest].Scaled))
            largest = static_cast<int>(i);
    }
    parts[largest] = Add(parts[largest], Sub(whole, sum));
    return largest;
}

}  // namespace kalmor::curr
