#include "automation/rpc/OleVariant.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "base/Text.h"

namespace kalmor {

// VT_I2 and VT_I4 both become 32-bit integers, so a 16-bit value sent through here and back
// through VariantToOle returns as VT_I4. VT_EMPTY has no case of its own and ends in the default.
Variant OleToVariant(const OleVariant& v) {
    switch (v.Vt) {
        case VT_NULL: return Variant::Null();
        case VT_I2:
        case VT_I4: return Variant(static_cast<int32_t>(v.Int));
        case VT_UI4: return Variant::FromUInt32(static_cast<uint32_t>(v.Int));
        case VT_I8: return Variant(v.Int);
        case VT_R8: return Variant(v.Real);
        case VT_CY: return Variant(Currency::FromScaled(v.Int));
        case VT_DATE: return Variant::FromDateTime(v.Real);
        case VT_BSTR: return Variant(v.Text);
        case VT_BOOL: return Variant(v.Int != 0);
        case VT_DISPATCH: return Variant(v.Disp);
        default: return Variant();
    }
}

OleVariant VariantToOle(const Variant& v) {
    switch (v.Kind()) {
        case VarKind::Empty: return OleVariant::Empty();
        case VarKind::Null: return OleVariant::Null();
        case VarKind::Boolean: return OleVariant::Bool(v.AsBoolean());
        case VarKind::Int32: return OleVariant::I4(v.AsInteger());
        case VarKind::Int64: return OleVariant::I8(v.AsInt64());
        // Read through the 64-bit accessor because an unsigned value such as 4000000000 has no
        // place in a signed 32-bit integer.
        case VarKind::UInt32: return OleVariant::UI4(static_cast<uint32_t>(v.AsInt64()));
        case VarKind::Double: return OleVariant::R8(v.AsDouble());
        case VarKind::Currency: return OleVariant::Cy(v.AsCurrency());
        case VarKind::DateTime: return OleVariant::Date(v.AsDateTime());
        case VarKind::String: return OleVariant::BStr(v.AsString());
        case VarKind::Interface: return OleVariant::Dispatch(v.AsInterface());
    }
    return OleVariant::Empty();
}

namespace {

// Types whose Int field is the plain number. VT_BOOL and VT_CY also use Int but are left out,
// since true must count as -1 and currency is scaled.
bool IsInteger(uint16_t vt) { return vt == VT_I2 || vt == VT_I4 || vt == VT_UI4 || vt == VT_I8; }

// Rounds half to even, as the variant conversions of late binding do.
bool RoundToInt64(double d, int64_t& out) {
    if (!std::isfinite(d)) return false;
    // With the default rounding mode 2.5 gives 2 and 3.5 gives 4. The bound that follows lies just
    // inside the 64-bit range, so the cast cannot overflow; NaN and infinity are already out.
    const double r = std::nearbyint(d);
    if (r < -9.2e18 || r > 9.2e18) return false;
    out = static_cast<int64_t>(r);
    return true;
}

bool ParseInt64(const std::string& s, int64_t& out) {
    const std::string t = text::Trim(s);
    if (t.empty()) return false;
    const char* b = t.data();
    const char* e = b + t.size();
    if (*b == '+') ++b;
    // from_chars takes no leading plus, hence the skip above. The whole trimmed text must be used
    // up: "12.7" stops at the point and fails, though out may already hold 12, so out counts only
    // on true.
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e;
}

bool ParseDouble(const std::string& s, double& out) {
    const std::string t = text::Trim(s);
    if (t.empty()) return false;
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    // from_chars also reads "inf" and "nan", which the finite test turns away. It ignores the
    // locale, so "1,5" fails at the comma.
    return ec == std::errc() && p == t.data() + t.size() && std::isfinite(out);
}

// A decimal text with at most four decimals, exactly.
bool ParseCurrency(const std::string& s, int64_t& scaled) {
    std::string t = text::Trim(s);
    if (t.empty()) return false;
    bool negative = false;
    size_t i = 0;
    if (t[0] == '-' || t[0] == '+') {
        negative = t[0] == '-';
        i = 1;
    }
    // The lowest value has one unit more than the highest.
    const __int128 limit = static_cast<__int128>(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
    // 128 bits leave room for one more digit, and later for the scaling by 10 000, before each
    // comparison with the limit.
    __int128 value = 0;
    // -1 means no point seen yet; afterwards it counts the digits behind the point. A second point
    // falls through to the digit test and is refused, as is a fifth decimal, even a zero.
    int decimals = -1;
    bool digits = false;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        if (c < '0' || c > '9') return false;
        if (decimals >= 4) return false;
        if (decimals >= 0) ++decimals;
        value = value * 10 + (c - '0');
        digits = true;
        if (value > limit) return false;
    }
    if (!digits) return false;
    // Pads to four decimals: "12.5" arrives as 125 with one decimal and is multiplied three times
    // to 125000; "7" becomes 70000.
    for (int d = decimals < 0 ? 0 : decimals; d < 4; ++d) value *= 10;
    if (value > limit) return false;
    scaled = static_cast<int64_t>(negative ? -value : value);
    return true;
}

bool ToInt64(const OleVariant& v, int64_t& out) {
    if (IsInteger(v.Vt)) {
        out = v.Int;
        return true;
    }
    switch (v.Vt) {
        case VT_EMPTY: out = 0; return true;
        // True counts as -1 in automation, although Int stores it as 1.
        case VT_BOOL: out = v.Int ? -1 : 0; return true;
        case VT_R8:
        case VT_DATE: return RoundToInt64(v.Real, out);
        case VT_CY: return RoundToInt64(static_cast<double>(v.Int) / 10000.0, out);
        case VT_BSTR: {
            // The exact integer reading comes first because a double cannot hold every 64-bit
            // number. Only texts such as "12.7" take the way through double and are rounded, here
            // to 13.
            if (ParseInt64(v.Text, out)) return true;
            double d = 0;
            return ParseDouble(v.Text, d) && RoundToInt64(d, out);
        }
        default: return false;
    }
}

bool ToDouble(const OleVariant& v, double& out) {
    if (IsInteger(v.Vt)) {
        out = static_cast<double>(v.Int);
        return true;
    }
    switch (v.Vt) {
        case VT_EMPTY: out = 0; return true;
        case VT_BOOL: out = v.Int ? -1 : 0; return true;
        case VT_R8:
        case VT_DATE: out = v.Real; return true;
        case VT_CY: out = static_cast<double>(v.Int) / 10000.0; return true;
        case VT_BSTR: return ParseDouble(v.Text, out);
        default: return false;
    }
}

std::string CurrencyText(int64_t scaled) {
    const bool negative = scaled < 0;
    // Negating in unsigned arithmetic also works for the lowest 64-bit value, whose positive
    // counterpart does not exist as a signed number.
    const unsigned long long magnitude =
        negative ? 0ull - static_cast<unsigned long long>(scaled) : static_cast<unsigned long long>(scaled);
    std::string fraction = std::to_string(magnitude % 10000);
    // Keeps the leading zeros of the fraction: scaled 120005 splits into 12 and 5 and must read
    // "12.0005".
    fraction.insert(0, 4 - fraction.size(), '0');
    return (negative ? "-" : "") + std::to_string(magnitude / 10000) + "." + fraction;
}

std::string DoubleText(double d) {
    char buffer[64];
    auto [p, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
    return ec == std::errc() ? std::string(buffer, p) : std::string();
}

}  // namespace

// The output is assigned only on the paths that return true, so a failed conversion leaves the
// caller's value as it was.
bool ConvertToParamType(const OleVariant& v, TParamType type, OleVariant& out) {
    switch (type) {
        case TParamType::Variant:
        case TParamType::Void: out = v; return true;
        case TParamType::BStr:
            switch (v.Vt) {
                case VT_BSTR: out = v; return true;
                case VT_EMPTY: out = OleVariant::BStr(""); return true;
                case VT_I2:
                case VT_I4:
                case VT_UI4:
                case VT_I8: out = OleVariant::BStr(std::to_string(v.Int)); return true;
                case VT_R8: out = OleVariant::BStr(DoubleText(v.Real)); return true;
                case VT_CY: out = OleVariant::BStr(CurrencyText(v.Int)); return true;
                case VT_BOOL: out = OleVariant::BStr(v.Int ? "True" : "False"); return true;
                default: return false;
            }
        case TParamType::Long:
        case TParamType::Int:
        case TParamType::Short: {
            int64_t i = 0;
            if (!ToInt64(v, i)) return false;
            const int64_t lo = type == TParamType::Short ? std::numeric_limits<int16_t>::min()
                                                         : std::numeric_limits<int32_t>::min();
            const int64_t hi = type == TParamType::Short ? std::numeric_limits<int16_t>::max()
                                                         : std::numeric_limits<int32_t>::max();
            // Out-of-range numbers are refused, not cut off: 40000 converts to Long but fails for
            // Short.
            if (i < lo || i > hi) return false;
            out = type == TParamType::Short ? OleVariant::I2(static_cast<int16_t>(i))
                                            : OleVariant::I4(static_cast<int32_t>(i));
            return true;
        }
        case TParamType::Bool: {
            if (v.Vt == VT_BSTR) {
                if (text::SameText(text::Trim(v.Text), "true")) { out = OleVariant::Bool(true); return true; }
                if (text::SameText(text::Trim(v.Text), "false")) { out = OleVariant::Bool(false); return true; }
            }
            // Texts other than the two words are judged as numbers: "2" is true, "0" is false,
            // "abc" fails.
            double d = 0;
            if (!ToDouble(v, d)) return false;
            out = OleVariant::Bool(d != 0);
            return true;
        }
        case TParamType::Currency: {
            if (v.Vt == VT_CY) { out = v; return true; }
            int64_t scaled = 0;
            if (v.Vt == VT_BSTR) {
                if (!ParseCurrency(v.Text, scaled)) return false;
                out = OleVariant::Cy(Currency::FromScaled(scaled));
                return true;
            }
            if (IsInteger(v.Vt) || v.Vt == VT_EMPTY || v.Vt == VT_BOOL) {
                int64_t i = 0;
                // Whole numbers are scaled in integer arithmetic to stay exact. The bound of
                // 922337203685477 either way keeps the multiplication by 10 000 within 64 bits.
                if (!ToInt64(v, i) || i > std::numeric_limits<int64_t>::max() / 10000 ||
                    i < std::numeric_limits<int64_t>::min() / 10000)
                    return false;
                out = OleVariant::Cy(Currency::FromScaled(i * 10000));
                return true;
            }
            double d = 0;
            if (!ToDouble(v, d) || std::fabs(d) > 9.2e14) return false;
            out = OleVariant::Cy(Currency::FromDouble(d));
            return true;
        }
        case TParamType::Date: {
            double d = 0;
            if (v.Vt == VT_BSTR || !ToDouble(v, d)) return false;
            out = OleVariant::Date(d);
            return true;
        }
        case TParamType::Dispatch:
        case TParamType::Interface:
            if (v.Vt == VT_DISPATCH) { out = v; return true; }
            // Both empty and null stand for no object and become a nil interface.
            if (v.IsEmptyOrNull()) { out = OleVariant::Dispatch({}); return true; }
            return false;
        case TParamType::Strings: return false;
    }
    return false;
}

}  // namespace kalmor
