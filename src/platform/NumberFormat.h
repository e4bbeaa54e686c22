#pragma once
// Numbers written by a picture ("#,0.00;-#,0.00", "0 %", "$#,0;($#,0)"):
// up to three sections separated by ";" (positive, negative, zero; a
// negative value written by its own section drops its sign), "0" a digit
// that is always written, "#" one written only when it is significant, ","
// among the digits the thousands separator of the settings, the first "."
// the decimal separator, text in single or double quotes and every other
// character copied as it stands. The value is rounded half away from zero
// to the decimals of the picture. An amount is written from its four exact
// decimals, never through binary floating point.
#include <string>
#include <string_view>

#include "base/Variant.h"
#include "platform/FormatSettings.h"

namespace kalmor {

std::string FormatFloat(std::string_view picture, Currency value);
std::string FormatFloat(std::string_view picture, Currency value, const TFormatSettings& fs);
std::string FormatFloat(std::string_view picture, double value);
std::string FormatFloat(std::string_view picture, double value, const TFormatSettings& fs);

}  // namespace kalmor
