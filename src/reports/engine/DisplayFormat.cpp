/*
 * Turns a value into display text by a format, and lists the formats offered for each data type.
 * FormatDisplayValue settles empty values first, then asks MinutesModeOf whether a number is to be
 * written as minutes, and only then branches on the kind of the value. The tables behind
 * DisplayFormatList are not consulted on that path, but they offer formats it understands, such as
 * hn for minutes or Ja;Nein for booleans.
 */
#include "reports/engine/DisplayFormat.h"

#include <cmath>

#include "business/common/AmountsAndTimes.h"
#include "foundation/TranslationManager.h"
#include "platform/LocaleText.h"
#include "platform/NumberFormat.h"

namespace kalmor {
namespace {

// Currency is not among these kinds, so an amount with an empty format is written with two
// decimals and not as minutes.
bool IsWholeOrFloat(VarKind kind) {
    return kind == VarKind::Int32 || kind == VarKind::Int64 || kind == VarKind::UInt32 || kind == VarKind::Double;
}

// Whole minutes of the value: rounded half away from zero; an amount by its
// whole units.
double WholeMinutes(const Variant& value) {
    // Scaled counts ten-thousandths, so adding half a unit before the truncating division rounds
    // in exact integers: 90.5 is 905000, plus 5000 gives 910000 and thus 91, and -90.5 gives -91.
    if (value.Kind() == VarKind::Currency) {
        const int64_t s = value.AsCurrency().Scaled;
        return static_cast<double>((s >= 0 ? s + 5000 : s - 5000) / 10000);
    }
    return std::round(value.AsDouble());
}

}  // namespace

// The three named formats count for every kind passed in, the empty one only for whole and
// floating numbers. The 0 also serves as false in the caller's test.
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
    // The format h:nn is also offered for times, so a DateTime must bypass the minutes path to
    // come out as a clock time.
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
            // The scaling by 10000 below must fit into 64 bits: 900000000000000 gives 9 * 10^18,
            // just under the limit of about 9.22 * 10^18. Larger numbers go through double.
            if (whole > 900000000000000 || whole < -900000000000000)
                return FormatFloat(format, static_cast<double>(whole));
            return FormatFloat(format, Currency::FromScaled(whole * 10000));
        }
        case VarKind::Double: return FormatFloat(format, value.AsDouble());
        case VarKind::DateTime:
            return format.empty() ? DateTimeToStr(value.AsDateTime()) : FormatDateTime(format, value.AsDateTime());
        case VarKind::Boolean: {
            // The first semicolon divides the two texts: OK; gives OK for true and nothing for
            // false. Without a semicolon the value's own text is used.
            const size_t split = format.find(';');
            if (split == std::string::npos) return value.AsString();
            return value.AsInteger() ? format.substr(0, split) : format.substr(split + 1);
        }
        default: return value.AsString();
    }
}

namespace {

// Caption and format have separate flags because one may need translating while the other must
// stay, as with Std:Min and h:nn.
struct TFormatEntry {
    const char* Caption;
    bool TranslateCaption;
    const char* Format;
    bool TranslateFormat;
};

const TFormatEntry kBooleanFormats[] = {
    {"Ja", true, "Ja;Nein", true},       {"J", true, "J;N", true}, {"Wahr", true, "Wahr;Falsch", true},
    {"T", false, "T;F", false},          {"OK", false, "OK;", false}, {"Erledigt", true, "Erledigt;", true},
};
const TFormatEntry kDateFormats[] = {
    {"4.3.02", false, "d/m/yy", false},
    {"04.03.02", false, "dd/mm/yy", false},
    {"04.03.2002", false, "dd/mm/yyyy", false},
    {"4. Mrz 02 ", true, "d. mmm yy", true},
    {"04. Mrz 02 ", true, "dd. mmm yy", true},
    {"4. März 2002", true, "d. mmmm yyyy", true},
    {"Mrz 02", true, "mmm yy", true},
    {"März 02", true, "mmmm yy", true},
};
const TFormatEntry kTimeFormats[] = {{"13:30", false, "h:nn", false}, {"13:30:55", false, "h:nn:ss", false}};
const TFormatEntry kDateTimeFormats[] = {{"04.03.02 13:30:55", true, "dd/mm/yy h:nn:ss", true}};
// MinutesModeOf recognises the first three formats by their exact text, so their spelling must
// agree with it and they are not translated.
const TFormatEntry kNumberFormats[] = {
    {"Std, Min Standard", true, "hn", false},
    {"Std:Min", true, "h:nn", false},
    {"Std.Dezimal", true, "h.nn", false},
    {"-1,234", false, "#,0;-#,0", false},
    {"-1,234.40", false, "#,0.00;-#,0.00", false},
    {"(1,234.40)", false, "#,0.00;(#,0.00)", false},
    {"($1,234.40)", false, "$#,0.00;($#,0.00)", false},
    {"-$1,234.40", false, "$#,0.00;-$#,0.00", false},
    {"-$1,234", false, "$#,0;-$#,0", false},
    {"($1,234)", false, "$#,0;($#,0)", false},
    {"-1234.4 %", false, "0 %", false},
    {"-1234.40 %", false, "0.00 %", false},
};

template <size_t N>
void Append(std::vector<std::string>& list, const TFormatEntry (&entries)[N]) {
    // Both parts are translated before they are joined, so the separating character 1 never enters
    // a translation lookup.
    for (const TFormatEntry& e : entries)
        list.push_back((e.TranslateCaption ? Translate(e.Caption) : std::string(e.Caption)) + '\x01' +
                       (e.TranslateFormat ? Translate(e.Format) : std::string(e.Format)));
}

}  // namespace

std::vector<std::string> DisplayFormatList(TFormatDataType type) {
    std::vector<std::string> list;
    switch (type) {
        case TFormatDataType::Boolean: Append(list, kBooleanFormats); break;
        case TFormatDataType::Date: Append(list, kDateFormats); break;
        case TFormatDataType::Time: Append(list, kTimeFormats); break;
        case TFormatDataType::DateTime:
            // A date with time can also be shown as a date alone, so the date formats follow.
            Append(list, kDateTimeFormats);
            Append(list, kDateFormats);
            break;
        case TFormatDataType::Integer:
        case TFormatDataType::Single:
        case TFormatDataType::Double:
        case TFormatDataType::Extended:
        case TFormatDataType::Currency:
        case TFormatDataType::LongInteger: Append(list, kNumberFormats); break;
        case TFormatDataType::Other: break;
    }
    return list;
}

}  // namespace kalmor
