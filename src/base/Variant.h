#pragma once
// The system's variant: empty, null, boolean, 32- and 64-bit integers, an
// unsigned 32-bit value (used to carry object references), double, currency
// (int64 scaled by 10 000), date-time (double days since 30 Dec 1899), text
// and interface.
#include <cstdint>
#include <string>
#include <variant>

#include "base/Exception.h"
#include "base/Interface.h"

namespace kalmor {

// Fixed-point money with four decimals: value = Scaled / 10000.
struct Currency {
    int64_t Scaled = 0;
    static Currency FromScaled(int64_t s) { return Currency{s}; }
    // Rounds half away from zero to four decimals.
    static Currency FromDouble(double d);
    double ToDouble() const { return static_cast<double>(Scaled) / 10000.0; }
    auto operator<=>(const Currency&) const = default;
};

// Days since 30 Dec 1899; the fraction is the time of day.
using TDateTime = double;

class EVariantError : public Exception {
public:
    using Exception::Exception;
};

enum class VarKind : uint8_t {
    Empty, Null, Boolean, Int32, Int64, UInt32, Double, Currency, DateTime, String, Interface
};

class Variant {
public:
    Variant() = default;
    static Variant Null() { Variant v; v.kind_ = VarKind::Null; return v; }
    Variant(bool b) : kind_(VarKind::Boolean), data_(b) {}
    Variant(int32_t i) : kind_(VarKind::Int32), data_(static_cast<int64_t>(i)) {}
    Variant(int64_t i) : kind_(VarKind::Int64), data_(i) {}
    static Variant FromUInt32(uint32_t u) { Variant v; v.kind_ = VarKind::UInt32; v.data_ = static_cast<int64_t>(u); return v; }
    Variant(double d) : kind_(VarKind::Double), data_(d) {}
    Variant(Currency c) : kind_(VarKind::Currency), data_(c.Scaled) {}
    static Variant FromDateTime(TDateTime d) { Variant v; v.kind_ = VarKind::DateTime; v.data_ = d; return v; }
    Variant(std::string s) : kind_(VarKind::String), data_(std::move(s)) {}
    Variant(const char* s) : kind_(VarKind::String), data_(std::string(s ? s : "")) {}
    Variant(InterfacePtr<IInterface> i) : kind_(VarKind::Interface), data_(std::move(i)) {}

    VarKind Kind() const { return kind_; }
    // The variant type code stored and exchanged by the system (0 empty, 1 null, 3 integer, 5 double,
    // 6 currency, 7 date, 11 boolean, 13 interface, 19 unsigned 32-bit,
    // 20 int64, 256 string).
    int VarType() const;
    bool IsEmpty() const { return kind_ == VarKind::Empty; }
    bool IsNull() const { return kind_ == VarKind::Null; }
    bool IsEmptyOrNull() const { return IsEmpty() || IsNull(); }
    bool IsNumeric() const;

    // Conversions; an impossible one raises EVariantError. Texts convert with
    // "." as decimal separator; locale-aware texts belong to the value types.
    bool AsBoolean() const;
    int32_t AsInteger() const;
    int64_t AsInt64() const;
    double AsDouble() const;
    Currency AsCurrency() const;
    TDateTime AsDateTime() const;
    std::string AsString() const;
    InterfacePtr<IInterface> AsInterface() const;

    // Equality as the variant compares: numbers by value, texts exactly;
    // empty equals only empty, null only null.
    bool operator==(const Variant& o) const;

private:
    [[noreturn]] void CantConvert(const char* to) const;
    VarKind kind_ = VarKind::Empty;
    std::variant<std::monostate, bool, int64_t, double, std::string, InterfacePtr<IInterface>> data_;
};

const char* VarKindName(VarKind k);

}  // namespace kalmor
