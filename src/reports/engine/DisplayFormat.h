#pragma once
// Display formats of report labels and fields: one place that writes a
// value by a format text.
// - A null or empty value writes nothing.
// - Minutes: a whole or floating number with an empty format, or any value
//   with "hn", is written by FormatMinutes in mode 1 (the setting
//   "AnzeigeMinuten"); "h:nn" in mode 3 (hours and minutes), "h.nn" in mode
//   4 (decimal hours). An amount that holds minutes gives its whole units.
// - Numbers and amounts with any other format: FormatFloat
//   (platform/NumberFormat.h); amounts exactly from their decimals.
// - Dates and times: FormatDateTime (platform/LocaleText.h).
// - Texts and booleans: "Ja;Nein"-style formats choose by truth; otherwise
//   the text as it stands.
#include <string>
#include <vector>

#include "base/Variant.h"

namespace kalmor {

// The minutes mode of a format for a numeric value: 1, 3, 4, or 0 when the
// format is no minutes format.
int MinutesModeOf(const std::string& format, VarKind kind);
std::string FormatDisplayValue(const std::string& format, const Variant& value);

// The data types of the designer's lists of display formats.
enum class TFormatDataType { Boolean, Date, Time, DateTime, Integer, Single, Double, Extended, Currency, LongInteger, Other };
// The display formats the designer offers for a data type, each as one
// text: the caption, the character 1, the format. German captions and
// formats ("Ja;Nein", "d. mmmm yyyy", "Std:Min") pass Translate; the
// numeric types share the minutes formats ("hn", "h:nn", "h.nn") and the
// number pictures; other types have none.
std::vector<std::string> DisplayFormatList(TFormatDataType type);

}  // namespace kalmor
