#pragma once
// Fonts as values: name, size in points, colour and styles. Stored list and
// grid definitions write the styles as a comma list of style numbers:
// 0 bold, 1 italic, 2 underline, 3 strike-out.
#include <string>

#include "binding/Color.h"

namespace kalmor {

struct TFontStyles {
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    friend bool operator==(const TFontStyles&, const TFontStyles&) = default;
};

struct TFontSpec {
    std::string Name;
    int Size = 8;
    TColor Color = clWindowText;
    TFontStyles Styles;
    friend bool operator==(const TFontSpec&, const TFontSpec&) = default;
};

// The styles of a comma list: each number 0 to 3 adds its style; blanks
// around a number are ignored, and so is every entry that is no style
// number (a stored list never stops a list from showing).
TFontStyles FontStylesFromText(const std::string& text);
// The comma list of the styles, in ascending order ("0,2"); empty for none.
std::string FontStylesToText(const TFontStyles& styles);

}  // namespace kalmor
