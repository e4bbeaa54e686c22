/*
 * Turns a Variant into display text under a format string. Empty and null values end at once as
 * empty text, numbers with a minutes format go through whole minutes to FormatMinutes, and the
 * rest is formatted by its kind.
 */
#include "reports/DisplayFormat.h"

#include <cmath>

#include "business/common/AmountsAndTimes.h"
#include "platform/LocaleText.h"
#include "platform/NumberFormat.h"

namespace kalmor {
namespace {

bool IsWholeOrFloat(VarKind kind) {
    return kind == VarKind::Int32 || kind == VarKind::Int64 || kind == VarKind::UInt32 || kind == VarKind::Double;
}

// Whole minutes of the value: rounded half away from zero; an amount by its
// whole units.
double WholeMinutes(const Variant& value) {
    // Scaled counts ten-thousandths and the division cuts towards zero, so half a unit is added
    // with the value's sign: 90.5 is 905000, becomes 910000 and gives 91; -90.5 gives -91.
    if (value.Kind() == VarKind::Currency) {
        const int64_t s = value.AsCurrency().Scaled;
        return static_cast<double>((s >= 0 ? s + 5000 : s - 5000) / 10000);
    }
    return std::round(value.AsDouble());
}

}  // namespace

// 0 means no minutes format; an empty format counts as minutes for whole numbers and doubles, not
// for Currency.
int MinutesModeOf(const std::string& format, VarKind kind) {
    if (format == "hn") return 1;
    if (format == "h:nn") return 3;
    if (format == "h.nn") return 4;
    if (format.empty() && IsWholeOrFloat(kind)) return 1;
    return 0;
}

std::string FormatDisplayValue(const std::string& format, const Variant& value) {
    if (value.IsEmptyOrNull()) return "";
    const VarKind kind = value.Kind();
    // Keeps "h:nn" on a DateTime a date format.
    if (kind != VarKind::String && kind != VarKind::Boolean && kind != VarKind::DateTime) {
        if (const int mode = MinutesModeOf(format, kind)) return FormatMinutes(mode, WholeMinutes(value));
    }
    switch (kind) {
        case VarKind::Currency:
            return format.empty() ? CurrToStrNumber(value.AsCurrency(), 2) : FormatFloat(format, value.AsCurrency());
        case VarKind::Int32:
        case VarKind::Int64:
        case VarKind::UInt32: {
            const int64_t whole = value.AsInt64();
            // Scaling by 10000 must fit into 64 bits: the limit gives 9e18, just below the maximum
            // of about 9.22e18.
            if (whole > 900000000000000 || whole < -900000000000000)
                return FormatFloat(format, static_cast<double>(whole));
            return FormatFloat(format, Currency::FromScaled(whole * 10000));
        }
        case VarKind::Double: return FormatFloat(format, value.AsDouble());
        case VarKind::DateTime:
            return format.empty() ? DateTimeToStr(value.AsDateTime()) : FormatDateTime(format, value.AsDateTime());
        case VarKind::Boolean: {
            // "Yes;No" gives "Yes" for true and "No" for false; only the first semicolon splits.
            const size_t split = format.find(';');
            if (split == std::string::npos) return value.AsString();
            return value.AsInteger() ? format.substr(0, split) : format.substr(split + 1);
        }
        default: return value.AsString();
    }
}

}  // namespace kalmor
