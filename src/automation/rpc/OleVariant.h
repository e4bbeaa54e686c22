#pragma once
// The values that cross the automation interface: a variant that keeps its
// variant type (a 16-bit and a 32-bit integer are different values here, as
// they are to a late-bound client), with the conversions to the declared
// parameter types of the type library and to and from the system's Variant.
#include <cstdint>
#include <string>

#include "automation/rpc/KalmorTLB.h"
#include "base/Interface.h"
#include "base/Variant.h"

namespace kalmor {

enum TVarType : uint16_t {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UI4 = 19,
    VT_I8 = 20,
};

struct OleVariant {
    uint16_t Vt = VT_EMPTY;
    int64_t Int = 0;   // I2, I4, UI4, I8, BOOL (0 or 1), CY (scaled by 10 000)
    double Real = 0;   // R8, DATE
    std::string Text;  // BSTR
    InterfacePtr<IInterface> Disp;  // DISPATCH; empty for nil

    static OleVariant Empty() { return {}; }
    static OleVariant Null() { OleVariant v; v.Vt = VT_NULL; return v; }
    static OleVariant I2(int16_t i) { OleVariant v; v.Vt = VT_I2; v.Int = i; return v; }
    static OleVariant I4(int32_t i) { OleVariant v; v.Vt = VT_I4; v.Int = i; return v; }
    static OleVariant UI4(uint32_t i) { OleVariant v; v.Vt = VT_UI4; v.Int = i; return v; }
    static OleVariant I8(int64_t i) { OleVariant v; v.Vt = VT_I8; v.Int = i; return v; }
    static OleVariant R8(double d) { OleVariant v; v.Vt = VT_R8; v.Real = d; return v; }
    static OleVariant Cy(Currency c) { OleVariant v; v.Vt = VT_CY; v.Int = c.Scaled; return v; }
    static OleVariant Date(TDateTime d) { OleVariant v; v.Vt = VT_DATE; v.Real = d; return v; }
    static OleVariant BStr(std::string s) { OleVariant v; v.Vt = VT_BSTR; v.Text = std::move(s); return v; }
    static OleVariant Bool(bool b) { OleVariant v; v.Vt = VT_BOOL; v.Int = b ? 1 : 0; return v; }
    static OleVariant Dispatch(InterfacePtr<IInterface> d) {
        OleVariant v;
        v.Vt = VT_DISPATCH;
        v.Disp = std::move(d);
        return v;
    }

    bool IsEmptyOrNull() const { return Vt == VT_EMPTY || Vt == VT_NULL; }
};

// The value as the system's Variant (I2 and I4 as 32-bit integers, UI4 as
// the unsigned kind, DISPATCH as an interface).
Variant OleToVariant(const OleVariant& value);
// The system's Variant as a value: 32-bit integers as I4, 64-bit as I8,
// texts as BSTR, interfaces as DISPATCH.
OleVariant VariantToOle(const Variant& value);

// Converts an argument to a declared parameter type as a late-bound call
// does; false when the conversion is impossible (the type-mismatch error of
// the dispatch layer). A VARIANT parameter takes the value as given;
// interface parameters are checked by the dispatch layer itself.
bool ConvertToParamType(const OleVariant& value, TParamType type, OleVariant& converted);

}  // namespace kalmor
