/*
 * Converts a tagged value to the type a caller asks for, or throws EVariantError through
 * CantConvert. The conversions switch on kind_, which must agree with the alternative held in
 * data_: the three integer kinds and Currency share int64_t, while Double and DateTime share
 * double. Currency is a count of ten-thousandths. AsInteger builds on AsInt64, while AsDateTime,
 * equality and part of AsCurrency build on AsDouble, so a change there reaches them too.
 */
#include "base/Variant.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "base/Text.h"

namespace kalmor {

Currency Currency::FromDouble(double d) {
    double scaled = d * 10000.0;
    // Tested before llround, whose result is unspecified when it does not fit. The bound is 2 to
    // the power 63, the first double above the int64_t range; infinities and NaN fail the first
    // test.
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2233720368547758e18)
        throw EVariantError("Floating point value out of currency range");
    return Currency{static_cast<int64_t>(std::llround(scaled))};
}

const char* VarKindName(VarKind k) {
    switch (k) {
    case VarKind::Empty: return "Empty";
    case VarKind::Null: return "Null";
    case VarKind::Boolean: return "Boolean";
    case VarKind::Int32: return "Integer";
    case VarKind::Int64: return "Int64";
    case VarKind::UInt32: return "LongWord";
    case VarKind::Double: return "Double";
    case VarKind::Currency: return "Currency";
    case VarKind::DateTime: return "Date";
    case VarKind::String: return "String";
    case VarKind::Interface: return "Unknown";
    }
    return "?";
}

int Variant::VarType() const {
    switch (kind_) {
    case VarKind::Empty: return 0;
    case VarKind::Null: return 1;
    case VarKind::Int32: return 3;
    case VarKind::Double: return 5;
    case VarKind::Currency: return 6;
    case VarKind::DateTime: return 7;
    case VarKind::Boolean: return 11;
    case VarKind::Interface: return 13;
    case VarKind::UInt32: return 19;
    case VarKind::Int64: return 20;
    case VarKind::String: return 256;
    }
    return 0;
}

// Looks at the kind alone: the text "12" and a Boolean are not numeric, though AsInt64 converts
// both.
bool Variant::IsNumeric() const {
    switch (kind_) {
    case VarKind::Int32: case VarKind::Int64: case VarKind::UInt32:
    case VarKind::Double: case VarKind::Currency: case VarKind::DateTime:
        return true;
    default:
        return false;
    }
}

// Must not return: the conversions call it at the end of cases that have no value to give.
void Variant::CantConvert(const char* to) const {
    throw EVariantError(Format("Could not convert variant of type (%s) into type (%s)", {VarKindName(kind_), to}));
}

namespace {
// Accepts the text only when strtod consumes all of it after trimming. errno is cleared first
// because strtod sets it on a range error but does not reset it on success.
bool ParseDouble(const std::string& s, double& out) {
    std::string t = text::Trim(s);
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(t.c_str(), &end);
    return end && *end == '\0' && errno == 0;
}
// Base 10 is fixed, so "010" is 10. "1.5" stops at the point and fails, and out is then left
// unchanged.
bool ParseInt(const std::string& s, int64_t& out) {
    std::string t = text::Trim(s);
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(t.c_str(), &end, 10);
    if (!end || *end != '\0' || errno != 0) return false;
    out = v;
    return true;
}
}  // namespace

bool Variant::AsBoolean() const {
    switch (kind_) {
    case VarKind::Boolean: return std::get<bool>(data_);
    case VarKind::Int32: case VarKind::Int64: case VarKind::UInt32: case VarKind::Currency:
        // Tests the stored integer, so a Currency of 0.0001, stored as 1, is true.
        return std::get<int64_t>(data_) != 0;
    case VarKind::Double: case VarKind::DateTime: return std::get<double>(data_) != 0.0;
    case VarKind::String: {
        const auto& s = std::get<std::string>(data_);
        if (text::SameText(s, "true")) return true;
        if (text::SameText(s, "false")) return false;
        int64_t i;
        if (ParseInt(s, i)) return i != 0;
        CantConvert("Boolean");
    }
    default: CantConvert("Boolean");
    }
}

int64_t Variant::AsInt64() const {
    switch (kind_) {
    // True is -1 here and in AsDouble, so a Boolean equals the number -1 and not 1.
    case VarKind::Boolean: return std::get<bool>(data_) ? -1 : 0;
    case VarKind::Int32: case VarKind::Int64: case VarKind::UInt32: return std::get<int64_t>(data_);
    case VarKind::Currency: {
        // Round half to even, as a currency-to-integer conversion does.
        int64_t s = std::get<int64_t>(data_);
        // Division truncates toward zero, so r has the sign of s. 2.5 is stored as 25000: q is 2,
        // r is 5000, and the even q stays 2. 3.5 goes to 4 and -3.5 to -4.
        int64_t q = s / 10000, r = s % 10000;
        if (r > 5000 || (r == 5000 && (q & 1))) ++q;
        else if (r < -5000 || (r == -5000 && (q & 1))) --q;
        return q;
    }
    case VarKind::Double: case VarKind::DateTime: {
        double d = std::get<double>(data_);
        double r = std::nearbyint(d);
        // Checked before the cast, which is undefined for a value out of range.
        if (!std::isfinite(r) || std::fabs(r) >= 9.2233720368547758e18) CantConvert("Int64");
        return static_cast<int64_t>(r);
    }
    case VarKind::String: {
        int64_t i;
        // Integer parsing comes first because it keeps all digits; a double would lose the last
        // ones of 9007199254740993. Texts such as "2.5" or "1e3" take the second way and give 2
        // and 1000. "inf" and "nan" fail its range test.
        if (ParseInt(std::get<std::string>(data_), i)) return i;
        double d;
        if (ParseDouble(std::get<std::string>(data_), d) && std::fabs(d) < 9.2e18) return static_cast<int64_t>(std::nearbyint(d));
        CantConvert("Int64");
    }
    default: CantConvert("Int64");
    }
}

int32_t Variant::AsInteger() const {
    int64_t v = AsInt64();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
        // A UInt32 above the signed range keeps its 32 bits instead of failing: 4294967295 becomes
        // -1. The other kinds throw.
        if (kind_ == VarKind::UInt32) return static_cast<int32_t>(static_cast<uint32_t>(v));
        CantConvert("Integer");
    }
    return static_cast<int32_t>(v);
}

double Variant::AsDouble() const {
    switch (kind_) {
    case VarKind::Boolean: return std::get<bool>(data_) ? -1.0 : 0.0;
    case VarKind::Int32: case VarKind::Int64: case VarKind::UInt32:
        return static_cast<double>(std::get<int64_t>(data_));
    case VarKind::Currency: return static_cast<double>(std::get<int64_t>(data_)) / 10000.0;
    case VarKind::Double: case VarKind::DateTime: return std::get<double>(data_);
    case VarKind::String: {
        double d;
        if (ParseDouble(std::get<std::string>(data_), d)) return d;
        CantConvert("Double");
    }
    default: CantConvert("Double");
    }
}

Currency Variant::AsCurrency() const {
    switch (kind_) {
    case VarKind::Currency: return Currency{std::get<int64_t>(data_)};
    case VarKind::Int32: case VarKind::Int64: case VarKind::UInt32: {
        int64_t v = std::get<int64_t>(data_);
        // Tested before multiplying, since signed overflow is undefined. The largest whole amount
        // is 922337203685477. Integers do not pass through double, so large amounts stay exact.
        if (v > std::numeric_limits<int64_t>::max() / 10000 || v < std::numeric_limits<int64_t>::min() / 10000)
            CantConvert("Currency");
        return Currency{v * 10000};
    }
    default: return Currency::FromDouble(AsDouble());
    }
}

TDateTime Variant::AsDateTime() const {
    // Without this test AsDouble would take a numeric text such as "12" as a date.
    if (kind_ == VarKind::String) CantConvert("Date");
    return AsDouble();
}

std::string Variant::AsString() const {
    char buf[64];
    switch (kind_) {
    case VarKind::Empty: return "";
    case VarKind::Null: CantConvert("String");
    case VarKind::Boolean: return std::get<bool>(data_) ? "True" : "False";
    case VarKind::Int32: case VarKind::Int64: case VarKind::UInt32:
        return std::to_string(std::get<int64_t>(data_));
    case VarKind::Currency: {
        int64_t s = std::get<int64_t>(data_);
        // The sign is kept apart because a whole part of 0 cannot carry it: -5000 gives "-0.5".
        std::string sign = s < 0 ? "-" : "";
        // Adding 1 before negating keeps the smallest int64_t from overflowing.
        uint64_t a = s < 0 ? static_cast<uint64_t>(-(s + 1)) + 1 : static_cast<uint64_t>(s);
        std::string out = sign + std::to_string(a / 10000);
        uint64_t frac = a % 10000;
        if (frac) {
            // Padding to four digits keeps the place value: 10500 has the fraction 500, printed as
            // "0500" and trimmed to "1.05".
            std::snprintf(buf, sizeof buf, "%04llu", static_cast<unsigned long long>(frac));
            std::string f = buf;
            while (!f.empty() && f.back() == '0') f.pop_back();
            out += "." + f;
        }
        return out;
    }
    case VarKind::Double: case VarKind::DateTime:
        // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 prints as "0.3".
        std::snprintf(buf, sizeof buf, "%.15g", std::get<double>(data_));
        return buf;
    case VarKind::String: return std::get<std::string>(data_);
    case VarKind::Interface: CantConvert("String");
    }
    return "";
}

InterfacePtr<IInterface> Variant::AsInterface() const {
    if (kind_ == VarKind::Interface) return std::get<InterfacePtr<IInterface>>(data_);
    // Both kinds answer with a null pointer instead of throwing.
    if (kind_ == VarKind::Empty || kind_ == VarKind::Null) return {};
    CantConvert("Unknown");
}

bool Variant::operator==(const Variant& o) const {
    // Empty and Null are settled first: each equals only its own kind, and neither has a number
    // for the comparison below.
    if (kind_ == VarKind::Empty || o.kind_ == VarKind::Empty) return kind_ == o.kind_;
    if (kind_ == VarKind::Null || o.kind_ == VarKind::Null) return kind_ == o.kind_;
    if (kind_ == VarKind::String && o.kind_ == VarKind::String)
        return std::get<std::string>(data_) == std::get<std::string>(o.data_);
    if (kind_ == VarKind::Interface || o.kind_ == VarKind::Interface)
        return kind_ == o.kind_ && AsInterface() == o.AsInterface();
    if (kind_ == VarKind::Boolean && o.kind_ == VarKind::Boolean)
        return std::get<bool>(data_) == std::get<bool>(o.data_);
    if (kind_ == VarKind::Currency && o.kind_ == VarKind::Currency)
        return std::get<int64_t>(data_) == std::get<int64_t>(o.data_);
    // Compared as integers, because large neighbouring values can become the same double.
    if ((kind_ == VarKind::Int32 || kind_ == VarKind::Int64 || kind_ == VarKind::UInt32) &&
        (o.kind_ == VarKind::Int32 || o.kind_ == VarKind::Int64 || o.kind_ == VarKind::UInt32))
        return std::get<int64_t>(data_) == std::get<int64_t>(o.data_);
    try {
        // Mixed kinds meet as doubles: the text "5" equals the integer 5, while "abc" makes
        // AsDouble throw and counts as unequal.
        return AsDouble() == o.AsDouble();
    } catch (const EVariantError&) {
        return false;
    }
}

}  // namespace kalmor
