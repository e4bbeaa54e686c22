#pragma once
// Number, currency, date and time texts in the user's locale settings
// (FormatSettings). Every conversion that fails raises EConvertError with a
// message naming the text; the Try forms answer false instead.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/Variant.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

namespace kalmor {

// Conversion errors of number, date and time texts.
class EConvertError : public Exception {
public:
    using Exception::Exception;
};

// Whole numbers: optional blanks, sign and decimal digits; the value must fit
// 32 bits. "'%s' is not a valid integer value".
bool TryStrToInt(std::string_view text, int32_t& value);
int32_t StrToInt(std::string_view text);

// Floating point: general text with 15 significant digits and the locale's
// decimal separator ("1.5", "1E20", "1E-5"); reading accepts sign, digits,
// the decimal separator and an exponent. "'%s' is not a valid floating point value".
std::string FloatToStr(double value);
std::string FloatToStr(double value, const TFormatSettings& fs);
bool TryStrToFloat(std::string_view text, double& value);
bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& fs);
double StrToFloat(std::string_view text);

// Currency (four decimals, exact): CurrToStr gives as many decimals as
// needed (at most four, "12.5", "-0.0001", "12"); CurrToStrNumber gives
// exactly the given number of decimals, rounded half away from zero, with the
// thousands separator between groups of three digits ("1'234.50").
// StrToCurr reads exactly, rounding a fifth decimal half away from zero; it
// does not accept thousands separators.
std::string CurrToStr(Currency value);
std::string CurrToStr(Currency value, const TFormatSettings& fs);
std::string CurrToStrNumber(Currency value, int decimals);
std::string CurrToStrNumber(Currency value, int decimals, const TFormatSettings& fs);
bool TryStrToCurr(std::string_view text, Currency& value);
bool TryStrToCurr(std::string_view text, Currency& value, const TFormatSettings& fs);
Currency StrToCurr(std::string_view text);
// The text with every thousands separator of the settings removed.
std::string RemoveThousandSeparators(std::string_view text);

// Date and time texts. FormatDateTime writes a picture (see TFormatSettings);
// "m" right after an hour is the minute.
std::string FormatDateTime(std::string_view picture, TDateTime value);
std::string FormatDateTime(std::string_view picture, TDateTime value, const TFormatSettings& fs);
// The date in the widened short date format ("01.01.2000").
std::string DateToStr(TDateTime value);
// The time in the long time format ("13:05:00").
std::string TimeToStr(TDateTime value);
// The date, and the time after a blank unless it is midnight.
std::string DateTimeToStr(TDateTime value);

// Reading: day, month and year in the order of the short date format,
// separated by the date separator; a missing year is the current year, a
// year of one or two digits lies within 50 years before and after today.
// Times are h:n[:s[.zzz]] with the time separator, optionally followed by
// the AM or PM text. A date-time text is a date, a time, or a date, blanks
// and a time. "'%s' is not a valid date" / "... valid time" /
// "... valid date and time".
bool TryStrToDate(std::string_view text, TDateTime& value);
bool TryStrToDate(std::string_view text, TDateTime& value, const TFormatSettings& fs);
TDateTime StrToDate(std::string_view text);
bool TryStrToTime(std::string_view text, TDateTime& value);
bool TryStrToTime(std::string_view text, TDateTime& value, const TFormatSettings& fs);
TDateTime StrToTime(std::string_view text);
bool TryStrToDateTime(std::string_view text, TDateTime& value);
bool TryStrToDateTime(std::string_view text, TDateTime& value, const TFormatSettings& fs);
TDateTime StrToDateTime(std::string_view text);

}  // namespace kalmor
