#include "foundation/CurrencyMath.h"

#include <cmath>

#include "platform/RuntimeErrors.h"

namespace kalmor::curr {

namespace {

using u128 = unsigned __int128;

constexpr u128 kTwo63 = u128{1} << 63;

int64_t Signed(bool negative, u128 magnitude) {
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
    int e = 0;
    const double m = std::frexp(std::fabs(factor), &e);  // 0.5 <= m < 1
    Binary b{static_cast<uint64_t>(std::ldexp(m, 53)), e - 53};
    while ((b.Mantissa & 1) == 0) {
        b.Mantissa >>= 1;
        ++b.Exponent;
    }
    return b;
}

void CheckFinite(double factor) {
    if (!std::isfinite(factor)) throw EInvalidOp();
}

}  // namespace

void RaiseOverflow() { throw EIntOverflow("Currency overflow"); }
void RaiseDivByZero() { throw EDivByZero(); }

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
            quot = (quot << c) + r / q;
            rem = r % q;
            shift -= c;
        }
        up = rem > q - rem || (rem == q - rem && (quot & 1));
    } else {
        // value = (quot + rem / q) / 2^j; every p here is below 2^127.
        const int j = -shift;
        if (j >= 128) return 0;
        const u128 low = quot & ((u128{1} << j) - 1);
        const u128 half = u128{1} << (j - 1);
        quot >>= j;
        up = low > half || (low == half && (rem > 0 || (quot & 1)));
    }
    if (up) ++quot;
    return Signed(negative, quot);
}

Currency Percent(Currency a, Currency percent) {
    int64_t p;
    if (!__builtin_mul_overflow(a.Scaled, percent.Scaled, &p) && p != INT64_MIN)
        return Currency::FromScaled(detail::DivHalfEven(p, 1000000));
    const bool negative = (a.Scaled < 0) != (percent.Scaled < 0);
    return Currency::FromScaled(
        RoundExact(negative, detail::Magnitude(a.Scaled) * detail::Magnitude(percent.Scaled), 0, 1000000));
}

Currency Div(Currency a, Currency b) {
    if (b.Scaled == 0) RaiseDivByZero();
    if (b.Scaled < 0 && b.Scaled != INT64_MIN) return MulDiv(a, -10000, -b.Scaled);
    return MulDiv(a, 10000, b.Scaled);
}

Currency MulFactor(Currency a, double factor) {
    CheckFinite(factor);
    if (factor == 0 || a.Scaled == 0) return Currency{};
    const Binary b = Decompose(factor);
    const bool negative = (a.Scaled < 0) != (factor < 0);
    return Currency::FromScaled(RoundExact(negative, detail::Magnitude(a.Scaled) * b.Mantissa, b.Exponent, 1));
}

Currency DivFactor(Currency a, double factor) {
    CheckFinite(factor);
    if (factor == 0) RaiseDivByZero();
    if (a.Scaled == 0) return Currency{};
    const Binary b = Decompose(factor);
    const bool negative = (a.Scaled < 0) != (factor < 0);
    return Currency::FromScaled(RoundExact(negative, detail::Magnitude(a.Scaled), -b.Exponent, b.Mantissa));
}

Currency PercentFactor(Currency a, double percent) {
    CheckFinite(percent);
    if (percent == 0 || a.Scaled == 0) return Currency{};
    const Binary b = Decompose(percent);
    const bool negative = (a.Scaled < 0) != (percent < 0);
    return Currency::FromScaled(RoundExact(negative, detail::Magnitude(a.Scaled) * b.Mantissa, b.Exponent, 100));
}

Currency RoundToStep(Currency a, Currency step, bool halvesAway) {
    const int64_t st = step.Scaled;
    if (st <= 0) throw ERangeError("RoundToStep: the step must be above 0");
    int64_t q = a.Scaled / st;
    const int64_t r = a.Scaled % st;
    const int64_t magnitude = r < 0 ? -r : r;
    if (magnitude > st - magnitude || (magnitude == st - magnitude && (halvesAway || (q & 1))))
        q += a.Scaled < 0 ? -1 : 1;
    return MulInt(Currency::FromScaled(st), q);
}

int AbsorbDifference(std::vector<Currency>& parts, Currency whole) {
    if (parts.empty()) return -1;
    Currency sum;
    int largest = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        sum = Add(sum, parts[i]);
        if (detail::Magnitude(parts[i].Scaled) > detail::Magnitude(parts[largest].Scaled))
            largest = static_cast<int>(i);
    }
    parts[largest] = Add(parts[largest], Sub(whole, sum));
    return largest;
}

}  // namespace kalmor::curr
