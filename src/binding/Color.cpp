/*
 * Translates colour values to and from their stored texts through one table of names, searched
 * from the front in both directions. Reading tries the names first and then a number; writing
 * prefers the name and falls back to hexadecimal. What ColorToText writes, ColorFromText reads
 * back as the same 32 bits, so a change to the table or to the number format has to keep both
 * directions in step.
 */
#include "binding/Color.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "base/Text.h"

namespace kalmor {

namespace {

struct NamedColor {
    const char* name;
    std::uint32_t value;
};

// Or-ed with a system colour's index: index 15 gives 0x8000000F. The top bit makes the value
// negative as an int32_t, so the table holds unsigned values and both functions cast.
constexpr std::uint32_t kSystem = 0x80000000u;

// The names of stored colour texts; a value's first name is its text.
constexpr std::array kNames{
    NamedColor{"clBlack", 0x000000},     NamedColor{"clMaroon", 0x000080},    NamedColor{"clGreen", 0x008000},
    NamedColor{"clOlive", 0x008080},     NamedColor{"clNavy", 0x800000},      NamedColor{"clPurple", 0x800080},
    NamedColor{"clTeal", 0x808000},      NamedColor{"clGray", 0x808080},      NamedColor{"clSilver", 0xC0C0C0},
    NamedColor{"clRed", 0x0000FF},       NamedColor{"clLime", 0x00FF00},      NamedColor{"clYellow", 0x00FFFF},
    NamedColor{"clBlue", 0xFF0000},      NamedColor{"clFuchsia", 0xFF00FF},   NamedColor{"clAqua", 0xFFFF00},
    NamedColor{"clWhite", 0xFFFFFF},     NamedColor{"clMoneyGreen", 0xC0DCC0}, NamedColor{"clSkyBlue", 0xF0CAA6},
    NamedColor{"clCream", 0xF0FBFF},     NamedColor{"clMedGray", 0xA4A0A0},
    NamedColor{"clNone", 0x1FFFFFFF},    NamedColor{"clDefault", 0x20000000},
    NamedColor{"clScrollBar", kSystem | 0},        NamedColor{"clBackground", kSystem | 1},
    NamedColor{"clActiveCaption", kSystem | 2},    NamedColor{"clInactiveCaption", kSystem | 3},
    NamedColor{"clMenu", kSystem | 4},             NamedColor{"clWindow", kSystem | 5},
    NamedColor{"clWindowFrame", kSystem | 6},      NamedColor{"clMenuText", kSystem | 7},
    NamedColor{"clWindowText", kSystem | 8},       NamedColor{"clCaptionText", kSystem | 9},
    NamedColor{"clActiveBorder", kSystem | 10},    NamedColor{"clInactiveBorder", kSystem | 11},
    NamedColor{"clAppWorkSpace", kSystem | 12},    NamedColor{"clHighlight", kSystem | 13},
    NamedColor{"clHighlightText", kSystem | 14},   NamedColor{"clBtnFace", kSystem | 15},
    NamedColor{"clBtnShadow", kSystem | 16},       NamedColor{"clGrayText", kSystem | 17},
    NamedColor{"clBtnText", kSystem | 18},         NamedColor{"clInactiveCaptionText", kSystem | 19},
    NamedColor{"clBtnHighlight", kSystem | 20},    NamedColor{"cl3DDkShadow", kSystem | 21},
    NamedColor{"cl3DLight", kSystem | 22},         NamedColor{"clInfoText", kSystem | 23},
    NamedColor{"clInfoBk", kSystem | 24},          NamedColor{"clHotLight", kSystem | 26},
    NamedColor{"clGradientActiveCaption", kSystem | 27}, NamedColor{"clGradientInactiveCaption", kSystem | 28},
    NamedColor{"clMenuHighlight", kSystem | 29},   NamedColor{"clMenuBar", kSystem | 30},
};

}  // namespace

std::optional<TColor> ColorFromText(const std::string& text) {
    const std::string t = text::Trim(text);
    if (t.empty()) return std::nullopt;
    // Names go before numbers and are compared without regard to case, so "CLWHITE" finds clWhite.
    for (const auto& named : kNames)
        if (text::SameText(t, named.name)) return TColor{static_cast<std::int32_t>(named.value)};
    const char* first = t.data();
    const char* last = t.data() + t.size();
    // Wider than 32 bits, so that "$FFFFFFFF" and numbers just out of range are still parsed and
    // the range check below can tell them apart.
    long long number = 0;
    std::from_chars_result result{};
    if (*first == '$') {
        if (t.size() == 1) return std::nullopt;
        result = std::from_chars(first + 1, last, number, 16);
    } else {
        result = std::from_chars(first, last, number, 10);
    }
    // The second test refuses trailing characters: "12x" stops at the "x", short of the end. A
    // number too large even for 64 bits fails through ec.
    if (result.ec != std::errc() || result.ptr != last) return std::nullopt;
    // A hexadecimal text is 32 bits unsigned; a decimal one signed.
    if (*first == '$' ? (number < 0 || number > 0xFFFFFFFFLL) : (number < INT32_MIN || number > INT32_MAX))
        return std::nullopt;
    // "$8000000F" and "-2147483633" both arrive here as clBtnFace, whereas decimal "2147483663"
    // was refused above.
    return TColor{static_cast<std::int32_t>(static_cast<std::uint32_t>(number))};
}

std::string ColorToText(TColor color) {
    for (const auto& named : kNames)
        if (named.value == static_cast<std::uint32_t>(color.Value)) return named.name;
    // Needs ten characters: "$", eight digits and the terminating zero.
    char buf[12];
    std::snprintf(buf, sizeof buf, "$%08X", static_cast<unsigned>(color.Value));
    return buf;
}

}  // namespace kalmor
