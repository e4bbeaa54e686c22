/*
 * Writes a Currency or double value by a picture of digit placeholders, literal text and up to
 * three sections split by semicolons. Write chooses the section, gets the rounded digits from the
 * DigitsOf overload for the value's type, and then trims, pads and groups them. Rounding comes
 * before the test for zero, so a value that rounds to zero is treated as zero.
 */
#include "platform/NumberFormat.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace kalmor {
namespace {

// One section of a picture, split at its digits: the text before the first
// digit placeholder, the placeholders and the text after the last one.
struct Section {
    std::string prefix, suffix;
    int minInteger = 0;   // "0" before the decimal point
    int minDecimals = 0;  // "0" after it
    int maxDecimals = 0;  // "0" and "#" after it
    bool thousands = false;
    bool hasDigits = false;
};

// Text goes to the prefix until the first placeholder or point; the first other character after
// that ends the number, and the rest is suffix. "#,##0.00 kg" gives thousands, minInteger 1, both
// decimal counts 2 and the suffix " kg".
Section ParseSection(std::string_view s) {
    Section result;
    bool started = false, ended = false, afterPoint = false;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '\'' || c == '"') {
            const size_t end = s.find(c, i + 1);
            const size_t stop = end == std::string_view::npos ? s.size() : end;
            if (started) ended = true;
            (ended ? result.suffix : result.prefix).append(s.substr(i + 1, stop - i - 1));
            i = stop;
            continue;
        }
        if (!ended) {
            if (c == '0' || c == '#') {
                started = result.hasDigits = true;
                if (afterPoint) {
                    ++result.maxDecimals;
                    // A "0" also makes the decimals before it mandatory: "0.#0" needs two.
                    if (c == '0') result.minDecimals = result.maxDecimals;
                } else if (c == '0') {
                    ++result.minInteger;
                }
                continue;
            }
            // One comma among the integer placeholders turns on grouping for the whole number; its
            // position doesn't matter.
            if (c == ',' && started && !afterPoint) {
                result.thousands = true;
                continue;
            }
            if (c == '.' && !afterPoint) {
                afterPoint = started = true;
                continue;
            }
            if (started) ended = true;
        }
        (ended ? result.suffix : result.prefix) += c;
    }
    return result;
}

// Semicolons inside quotes don't split, and after two splits the rest belongs to the third
// section. The result has at least one element, so Write can read parts[0] for an empty picture.
std::vector<std::string_view> SplitSections(std::string_view picture) {
    std::vector<std::string_view> sections;
    size_t start = 0;
    char quote = 0;
    for (size_t i = 0; i < picture.size(); ++i) {
        const char c = picture[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == ';' && sections.size() < 2) {
            sections.push_back(picture.substr(start, i - start));
            start = i + 1;
        }
    }
    sections.push_back(picture.substr(start));
    return sections;
}

// The digits of the absolute value: the whole part and the decimals, as
// many as asked.
struct Digits {
    std::string whole, decimals;
    bool zero() const { return whole.find_first_not_of('0') == std::string::npos &&
                               decimals.find_first_not_of('0') == std::string::npos; }
};

Digits DigitsOf(Currency value, int decimals) {
    // |value| in ten-thousandths, rounded half away from zero to the decimals.
    const bool negative = value.Scaled < 0;
    // Adding 1 before the negation keeps the lowest int64_t value in range.
    unsigned __int128 scaled = negative ? static_cast<unsigned __int128>(-(value.Scaled + 1)) + 1
                                        : static_cast<unsigned __int128>(value.Scaled);
    const int kept = decimals < 4 ? decimals : 4;
    unsigned __int128 step = 1;
    for (int i = kept; i < 4; ++i) step *= 10;
    // Multiplying back keeps the scale of ten-thousandths: 12345 with two decimals becomes 12300,
    // hence "1" and "23".
    scaled = (scaled + step / 2) / step * step;
    const unsigned __int128 whole = scaled / 10000;
    const auto frac = static_cast<uint32_t>(scaled % 10000);
    Digits d;
    unsigned __int128 w = whole;
    do {
        d.whole.insert(d.whole.begin(), static_cast<char>('0' + static_cast<int>(w % 10)));
        w /= 10;
    } while (w > 0);
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%04u", frac);
    d.decimals = std::string(buffer).substr(0, static_cast<size_t>(kept));
    d.decimals.append(static_cast<size_t>(decimals - kept), '0');
    return d;
}

Digits DigitsOf(double value, int decimals) {
    Digits d;
    if (!std::isfinite(value)) {
        d.whole = std::isnan(value) ? "NAN" : "INF";
        return d;
    }
    // Rounds half away from zero on the shortest decimal text of the value.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.17g", std::fabs(value));
    double exact = 0;
    std::sscanf(buffer, "%lf", &exact);
    // Three extra decimals are printed and the first of them decides the rounding. With two
    // decimals, 1.005 prints as "1.00500" and rounds up, although the stored double lies slightly
    // below it.
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals + 3, exact);
    std::string text = buffer;
    const size_t point = text.find('.');
    std::string whole = point == std::string::npos ? text : text.substr(0, point);
    std::string frac = point == std::string::npos ? std::string() : text.substr(point + 1);
    const bool up = frac.size() > static_cast<size_t>(decimals) && frac[static_cast<size_t>(decimals)] >= '5';
    frac.resize(static_cast<size_t>(decimals), '0');
    std::string all = whole + frac;
    if (up) {
        // Carries through the nines: 9.996 with two decimals has the digits "999", which become
        // "1000". Splitting from the end then gives "10" and "00".
        int i = static_cast<int>(all.size()) - 1;
        while (i >= 0 && all[static_cast<size_t>(i)] == '9') all[static_cast<size_t>(i--)] = '0';
        if (i < 0) all.insert(all.begin(), '1');
        else ++all[static_cast<size_t>(i)];
    }
    d.whole = all.substr(0, all.size() - static_cast<size_t>(decimals));
    d.decimals = all.substr(all.size() - static_cast<size_t>(decimals));
    return d;
}

template <class Value>
std::string Write(std::string_view picture, Value value, bool negative, const TFormatSettings& fs) {
    const std::vector<std::string_view> parts = SplitSections(picture);
    Section section = ParseSection(parts[0]);
    Digits digits = DigitsOf(value, section.maxDecimals);
    bool sign = negative && !digits.zero();
    if (negative && parts.size() > 1 && !parts[1].empty()) {
        // This section brings its own marks, such as brackets, so the minus is dropped. The digits
        // are fetched again because its number of decimals may differ.
        section = ParseSection(parts[1]);
        digits = DigitsOf(value, section.maxDecimals);
        sign = false;
    }
    // Tested last, so zero wins over negative: -0.001 with "0.00;(0.00);nil" gives "nil".
    if (digits.zero() && parts.size() > 2 && !parts[2].empty()) {
        section = ParseSection(parts[2]);
        digits = DigitsOf(value, section.maxDecimals);
        sign = false;
    }
    // A section without placeholders shows only its text, not the number or a sign.
    if (!section.hasDigits) return section.prefix + section.suffix;
    std::string whole = digits.whole;
    const size_t firstSignificant = whole.find_first_not_of('0');
    // A whole part of zero vanishes unless minInteger restores it: 0.5 is ".50" with "#.00" and
    // "0.50" with "0.00".
    whole = firstSignificant == std::string::npos ? std::string() : whole.substr(firstSignificant);
    if (static_cast<int>(whole.size()) < section.minInteger)
        whole.insert(0, static_cast<size_t>(section.minInteger) - whole.size(), '0');
    if (section.thousands && !fs.ThousandSeparator.empty()) {
        // Inserting from the right leaves the positions still to come unchanged; padding zeros are
        // grouped as well.
        for (int i = static_cast<int>(whole.size()) - 3; i > 0; i -= 3)
            whole.insert(static_cast<size_t>(i), fs.ThousandSeparator);
    }
    std::string decimals = digits.decimals;
    while (static_cast<int>(decimals.size()) > section.minDecimals && decimals.back() == '0') decimals.pop_back();
    std::string text = section.prefix;
    // The minus goes before the prefix, so -5 with "$0" is "-$5".
    if (sign) text.insert(0, "-");
    text += whole;
    if (!decimals.empty()) text += fs.DecimalSeparator + decimals;
    return text + section.suffix;
}

}  // namespace

std::string FormatFloat(std::string_view picture, Currency value) { return FormatFloat(picture, value, FormatSettings()); }
std::string FormatFloat(std::string_view picture, Currency value, const TFormatSettings& fs) {
    return Write(picture, value, value.Scaled < 0, fs);
}
std::string FormatFloat(std::string_view picture, double value) { return FormatFloat(picture, value, FormatSettings()); }
std::string FormatFloat(std::string_view picture, double value, const TFormatSettings& fs) {
    // signbit is also true for negative zero, whose sign Write drops again; a NaN never gets a
    // sign.
    return Write(picture, value, std::signbit(value) && !std::isnan(value), fs);
}

}  // namespace kalmor
