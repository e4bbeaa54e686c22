/*
 * Turns numbers, currency amounts, dates and times into text and back with the separators, names
 * and formats of TFormatSettings. ParseDecimal takes a decimal text apart without rounding, and
 * the floating point and currency readers build their values from its parts. Date and time texts
 * are read by a Scanner that moves one position through the text, and written by FormatDateTime
 * from a picture. The raising readers call their Try forms, which set the result only on success.
 */
#include "platform/LocaleText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>

#include "base/Text.h"

namespace kalmor {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The position must not exceed s.size(), because the subtraction is unsigned. Empty text never
// matches, so an unset separator is simply not found.
bool StartsWith(std::string_view s, size_t pos, std::string_view what) {
    return !what.empty() && s.size() - pos >= what.size() && s.substr(pos, what.size()) == what;
}

// Same rules as StartsWith, but text::SameText compares the slice, which has the same length in
// bytes as the word.
bool StartsWithText(std::string_view s, size_t pos, std::string_view what) {
    return !what.empty() && s.size() - pos >= what.size() && text::SameText(s.substr(pos, what.size()), what);
}

[[noreturn]] void Raise(const char* pattern, std::string_view text) {
    throw EConvertError(Format(pattern, {std::string(text)}));
}

// Parsed decimal number: sign, digits and the power of ten of the last digit.
struct Decimal {
    bool negative = false;
    std::string digits;  // without leading zeros of no meaning
    int exponent = 0;    // value = digits * 10^exponent
};

// Collects the digits as text, so nothing is rounded here. "12.50" gives the digits "1250" with
// exponent -2, and "1.5e3" gives "15" with exponent 2.
bool ParseDecimal(std::string_view text, const std::string& decimalSeparator, Decimal& out) {
    text = TrimBlanks(text);
    size_t i = 0;
    Decimal d;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) d.negative = text[i++] == '-';
    size_t mantissaDigits = 0;
    while (i < text.size() && IsDigit(text[i])) {
        d.digits += text[i++];
        ++mantissaDigits;
    }
    if (StartsWith(text, i, decimalSeparator)) {
        i += decimalSeparator.size();
        while (i < text.size() && IsDigit(text[i])) {
            d.digits += text[i++];
            --d.exponent;
            ++mantissaDigits;
        }
    }
    // One digit on either side of the separator is enough: "5." and ".5" pass, a lone sign or
    // separator doesn't.
    if (mantissaDigits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negExp = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negExp = text[i++] == '-';
        if (i >= text.size() || !IsDigit(text[i])) return false;
        long e = 0;
        while (i < text.size() && IsDigit(text[i])) {
            e = e * 10 + (text[i++] - '0');
            // Stopping here keeps e from overflowing on a long run of digits and bounds the
            // exponent handed to the callers.
            if (e > 100000) return false;
        }
        d.exponent += static_cast<int>(negExp ? -e : e);
    }
    // Whatever is left over, such as a thousands separator or a unit, makes the whole text
    // invalid.
    if (i != text.size()) return false;
    out = d;
    return true;
}

// Expects bare digits without a sign. For "1234567" the first group has 7 % 3 = 1 digit, which
// gives "1", "234" and "567".
std::string GroupDigits(const std::string& digits, const std::string& separator) {
    if (separator.empty() || digits.size() <= 3) return digits;
    std::string out;
    size_t first = digits.size() % 3;
    // Without this, six digits would begin with an empty group and so with a separator.
    if (first == 0) first = 3;
    out = digits.substr(0, first);
    for (size_t i = first; i < digits.size(); i += 3) out += separator + digits.substr(i, 3);
    return out;
}

// For values that aren't negative, since the zeros go in front of the whole text. A value wider
// than the width is not cut.
std::string Pad(int value, int width) {
    std::string s = std::to_string(value);
    while (static_cast<int>(s.size()) < width) s.insert(s.begin(), '0');
    return s;
}

int CurrentYear() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm.tm_year + 1900;
}

// The order of day, month and year in a date picture ("DMY").
std::string DateOrder(const std::string& picture) {
    // Only the first appearance of each letter counts, so "dd.mm.yyyy" gives "DMY".
    std::string order;
    bool quoted = false;
    char quote = 0;
    for (char c : picture) {
        // Letters inside quotes are literal text and must not count as day, month or year.
        if (quoted) {
            if (c == quote) quoted = false;
            continue;
        }
        if (c == '\'' || c == '"') {
            quoted = true;
            quote = c;
            continue;
        }
        char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if ((u == 'D' || u == 'M' || u == 'Y') && order.find(u) == std::string::npos) order += u;
    }
    // Scanner::Date indexes three letters and looks for each of them, so an incomplete picture is
    // replaced by a complete order.
    if (order.size() != 3) return "DMY";
    return order;
}

// A cursor over one text, on which Date and Time are built from the small readers Number,
// Separator and Text. These skip blanks first, even when they then find no match. Neither Date nor
// Time checks what follows; the callers test AtEnd. The text and the settings are only referred to
// and must outlive the scanner.
class Scanner {
public:
    Scanner(std::string_view s, const TFormatSettings& fs) : s_(s), fs_(fs) {}
    void SkipBlanks() {
        while (pos_ < s_.size() && IsBlank(s_[pos_])) ++pos_;
    }
    bool AtEnd() const { return pos_ >= s_.size(); }
    size_t Pos() const { return pos_; }
    void SetPos(size_t p) { pos_ = p; }
    // Reads up to nine digits, which fit an int; a tenth makes it fail. The digit count is
    // returned as well because it carries meaning: Date needs it to tell "24" from "0024", and
    // Time to scale "5" and "05" as fractions.
    bool Number(int& value, int& digits) {
        SkipBlanks();
        digits = 0;
        long v = 0;
        while (pos_ < s_.size() && IsDigit(s_[pos_])) {
            v = v * 10 + (s_[pos_++] - '0');
            if (++digits > 9) return false;
        }
        value = static_cast<int>(v);
        return digits > 0;
    }
    // Because blanks are skipped here and in Number, "1 . 2 . 2000" reads like "1.2.2000" when the
    // separator is a dot.
    bool Separator(const std::string& sep) {
        SkipBlanks();
        if (!StartsWith(s_, pos_, sep)) return false;
        pos_ += sep.size();
        return true;
    }
    bool Text(const std::string& word) {
        SkipBlanks();
        if (!StartsWithText(s_, pos_, word)) return false;
        pos_ += word.size();
        return true;
    }

    // Gathers two or three numbers in text order and assigns them to day, month and year
    // afterwards by the order of the date format.
    bool Date(TDateTime& value) {
        const std::string order = DateOrder(fs_.DateFormat());
        int n[3] = {0, 0, 0};
        int digits[3] = {0, 0, 0};
        int count = 0;
        if (!Number(n[0], digits[0])) return false;
        count = 1;
        while (count < 3) {
            size_t save = pos_;
            if (!Separator(fs_.DateSeparator)) break;
            if (!Number(n[count], digits[count])) {
                // A separator with no number after it is given back, so the position is where the
                // last number ended.
                pos_ = save;
                // A trailing separator after day and month ("1.2.") is allowed.
                if (count == 2) Separator(fs_.DateSeparator);
                break;
            }
            ++count;
        }
        if (count < 2) return false;
        int y = 0, m = 0, d = 0, yDigits = 4;
        if (count == 3) {
            // With the order "MDY", the numbers 3, 4 and 2024 become month 3, day 4 and year 2024.
            for (int i = 0; i < 3; ++i) {
                if (order[i] == 'D') d = n[i];
                else if (order[i] == 'M') m = n[i];
                else {
                    y = n[i];
                    yDigits = digits[i];
                }
            }
        } else {
            y = CurrentYear();
            // Without a year only the relative order of month and day matters, so "YMD" reads two
            // numbers as month, then day.
            bool monthFirst = order.find('M') < order.find('D');
            m = monthFirst ? n[0] : n[1];
            d = monthFirst ? n[1] : n[0];
        }
        // Places a short year in the hundred years that start 50 years ago. If the current year is
        // 2024, base is 1974: 80 becomes 1980, while 30 becomes 1930, lies below base and moves to
        // 2030. A missing year keeps yDigits at 4 and skips this.
        if (yDigits <= 2) {
            const int window = 50;
            int base = CurrentYear() - window;
            y += base / 100 * 100;
            if (y < base) y += 100;
        }
        // The numbers have not been checked against the calendar up to here; TryEncodeDate's
        // answer decides.
        return TryEncodeDate(y, m, d, value);
    }

    // Reads the hour, then optional minute, second and fraction, then an optional AM or PM text.
    // Each part can only follow the one before it.
    bool Time(TDateTime& value) {
        int h = 0, mi = 0, sec = 0, ms = 0, digits = 0;
        if (!Number(h, digits)) return false;
        bool haveMinute = false;
        // Once a separator is consumed a number must follow, so "13:" fails instead of being read
        // as an hour.
        if (Separator(fs_.TimeSeparator)) {
            if (!Number(mi, digits)) return false;
            haveMinute = true;
            if (Separator(fs_.TimeSeparator)) {
                if (!Number(sec, digits)) return false;
                if (Separator(fs_.DecimalSeparator)) {
                    // The digits are a decimal fraction of a second, not a count: "5" is scaled to
                    // 500 ms and "05" to 50 ms. More than three digits are refused.
                    if (!Number(ms, digits) || digits > 3) return false;
                    for (int i = digits; i < 3; ++i) ms *= 10;
                }
            }
        }
        int ampm = 0;  // 1 am, 2 pm
        // Text skips blanks even without a match, so the position is put back when neither text is
        // found.
        size_t save = pos_;
        if (Text(fs_.TimeAMString.empty() ? "AM" : fs_.TimeAMString)) ampm = 1;
        else if (Text(fs_.TimePMString.empty() ? "PM" : fs_.TimePMString)) ampm = 2;
        else pos_ = save;
        // A bare number is too vague for a time: "13" fails, while "1 PM" is accepted without
        // minutes.
        if (!haveMinute && ampm == 0) return false;
        if (ampm != 0) {
            // The 12-hour clock has no hour 0 or 13. 12 AM becomes 0, 12 PM stays 12 and 1 PM
            // becomes 13.
            if (h < 1 || h > 12) return false;
            if (ampm == 1 && h == 12) h = 0;
            if (ampm == 2 && h < 12) h += 12;
        }
        return TryEncodeTime(h, mi, sec, ms, value);
    }

private:
    std::string_view s_;
    const TFormatSettings& fs_;
    size_t pos_ = 0;
};

}  // namespace

// ---- integers ----

bool TryStrToInt(std::string_view text, int32_t& value) {
    std::string_view t = TrimBlanks(text);
    // from_chars accepts a minus but no plus, so the plus is removed here. The digit test then
    // keeps "+-5" from passing as -5.
    if (!t.empty() && t.front() == '+') {
        t.remove_prefix(1);
        if (t.empty() || !IsDigit(t.front())) return false;
    }
    if (t.empty()) return false;
    int32_t v = 0;
    auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), v, 10);
    // ec covers texts without digits and values beyond 32 bits such as "2147483648"; the pointer
    // test refuses trailing characters as in "12a".
    if (ec != std::errc() || ptr != t.data() + t.size()) return false;
    value = v;
    return true;
}

int32_t StrToInt(std::string_view text) {
    int32_t v = 0;
    if (!TryStrToInt(text, v)) Raise("'%s' is not a valid integer value", text);
    return v;
}

// ---- floating point ----

std::string FloatToStr(double value) { return FloatToStr(value, FormatSettings()); }

std::string FloatToStr(double value, const TFormatSettings& fs) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    // Negative zero compares equal to 0 as well, so it is written without a sign.
    if (value == 0) return "0";
    char buf[64];
    // Fifteen significant digits hide binary noise: 0.1 + 0.2 gives "0.3". This format turns to an
    // exponent below 0.0001 and from 1E15 on.
    std::snprintf(buf, sizeof buf, "%.15g", value);
    std::string s = buf;
    std::string mantissa = s, exponent;
    size_t e = s.find('e');
    if (e != std::string::npos) {
        mantissa = s.substr(0, e);
        // Reading the exponent as a number drops its plus sign and leading zeros: "1e+20" ends as
        // "1E20" and "1e-05" as "1E-5".
        int ev = std::stoi(s.substr(e + 1));
        exponent = "E" + std::to_string(ev);
    }
    size_t dot = mantissa.find('.');
    if (dot != std::string::npos) mantissa.replace(dot, 1, fs.DecimalSeparator);
    return mantissa + exponent;
}

bool TryStrToFloat(std::string_view text, double& value) { return TryStrToFloat(text, value, FormatSettings()); }

bool TryStrToFloat(std::string_view text, double& value, const TFormatSettings& fs) {
    Decimal d;
    if (!ParseDecimal(text, fs.DecimalSeparator, d)) return false;
    // Builds a text free of locale settings, for example "-1250e-2" from "-12.50", and leaves it
    // to from_chars to convert it in one step. Scaling a double by powers of ten would add
    // rounding errors.
    std::string c = (d.negative ? "-" : "") + (d.digits.empty() ? std::string("0") : d.digits) + "e" +
                    std::to_string(d.exponent);
    double v = 0;
    auto [ptr, ec] = std::from_chars(c.data(), c.data() + c.size(), v);
    // A number too large for a double, such as "1e999", fails here instead of becoming infinity.
    if (ec != std::errc() || ptr != c.data() + c.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

double StrToFloat(std::string_view text) {
    double v = 0;
    if (!TryStrToFloat(text, v)) Raise("'%s' is not a valid floating point value", text);
    return v;
}

// ---- currency ----

namespace {
// Negates in unsigned arithmetic, because the lowest int64_t has no positive counterpart and
// signed negation would overflow.
uint64_t Magnitude(int64_t v) { return v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v); }
}  // namespace

std::string CurrToStr(Currency value) { return CurrToStr(value, FormatSettings()); }

// Scaled counts ten-thousandths, so 125000 splits into "12" and "5000" and becomes "12.5". The
// separator is left out when no decimals remain.
std::string CurrToStr(Currency value, const TFormatSettings& fs) {
    uint64_t m = Magnitude(value.Scaled);
    std::string s = std::to_string(m / 10000);
    // Padding keeps the zeros that carry place value: a remainder of 500 is "0500" and ends as
    // "05", not "5".
    std::string frac = Pad(static_cast<int>(m % 10000), 4);
    while (!frac.empty() && frac.back() == '0') frac.pop_back();
    if (!frac.empty()) s += fs.DecimalSeparator + frac;
    return (value.Scaled < 0 ? "-" : "") + s;
}

std::string CurrToStrNumber(Currency value, int decimals) {
    return CurrToStrNumber(value, decimals, FormatSettings());
}

std::string CurrToStrNumber(Currency value, int decimals, const TFormatSettings& fs) {
    if (decimals < 0) decimals = 0;
    if (decimals > 4) decimals = 4;
    uint64_t m = Magnitude(value.Scaled);
    uint64_t step = 1;
    for (int i = decimals; i < 4; ++i) step *= 10;
    // With two decimals step is 100: 12345 gives 123 ("1.23") and 12350 gives 124 ("1.24"). Since
    // m is a magnitude, negative amounts round away from zero too.
    uint64_t rounded = (m + step / 2) / step;  // half away from zero; step is 1 for four decimals
    if (step == 1) rounded = m;
    uint64_t unit = 1;
    for (int i = 0; i < decimals; ++i) unit *= 10;
    std::string s = GroupDigits(std::to_string(rounded / unit), fs.ThousandSeparator);
    if (decimals > 0) {
        std::string frac = std::to_string(rounded % unit);
        while (static_cast<int>(frac.size()) < decimals) frac.insert(frac.begin(), '0');
        s += fs.DecimalSeparator + frac;
    }
    // An amount that rounds to zero loses its sign: -0.0001 with two decimals is "0.00".
    return (value.Scaled < 0 && rounded != 0 ? "-" : "") + s;
}

bool TryStrToCurr(std::string_view text, Currency& value) { return TryStrToCurr(text, value, FormatSettings()); }

// Works on digits and integers throughout, without a double in between, so every amount in range
// is read exactly up to the rounding of the fifth decimal.
bool TryStrToCurr(std::string_view text, Currency& value, const TFormatSettings& fs) {
    Decimal d;
    if (!ParseDecimal(text, fs.DecimalSeparator, d)) return false;
    // Scale to four decimals: value * 10^4 = digits * 10^(exponent + 4).
    std::string digits = d.digits;
    // ParseDecimal keeps leading zeros, and they would count towards the digit limit below.
    size_t firstNonZero = digits.find_first_not_of('0');
    if (firstNonZero == std::string::npos) {
        value = Currency{0};
        return true;
    }
    digits = digits.substr(firstNonZero);
    int shift = d.exponent + 4;
    unsigned __int128 acc = 0;
    // This is 2^63, the magnitude of the lowest int64_t, which only a negative amount may reach.
    const unsigned __int128 limit = static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max()) + 1;
    bool roundUp = false;
    // "12.345" has five digits and exponent -3, so shift is 1, whole is 6 and the result is
    // 123450. "0.00005" leaves the digit "5" with whole 0, so that digit only decides the rounding
    // and gives 1.
    int whole = static_cast<int>(digits.size()) + shift;  // digits before the scaled decimal point
    // Twenty digits fit 128 bits easily and already exceed the int64_t range. The check must come
    // before the loops, since a large exponent would otherwise overflow acc.
    if (whole > 20) return false;
    for (int i = 0; i < static_cast<int>(digits.size()); ++i) {
        if (i < whole) {
            acc = acc * 10 + static_cast<unsigned>(digits[i] - '0');
        } else {
            // Only the first dropped digit decides. When whole is negative no index matches it,
            // and an amount below a tenth of the smallest unit becomes 0.
            if (i == whole) roundUp = digits[i] >= '5';
            break;
        }
    }
    for (int i = static_cast<int>(digits.size()); i < whole; ++i) acc *= 10;
    if (whole < 0) roundUp = false;
    if (roundUp) acc += 1;
    if (acc > limit || (acc == limit && !d.negative)) return false;
    // The limit itself can't be cast to int64_t and negated within range, so the lowest value is
    // named directly.
    int64_t scaled = acc == limit ? std::numeric_limits<int64_t>::min()
                                  : (d.negative ? -static_cast<int64_t>(acc) : static_cast<int64_t>(acc));
    value = Currency{scaled};
    return true;
}

Currency StrToCurr(std::string_view text) {
    Currency c;
    if (!TryStrToCurr(text, c)) Raise("'%s' is not a valid floating point value", text);
    return c;
}

// Removes the separator wherever it stands and doesn't check the grouping: with an apostrophe,
// "1'2'34" becomes "1234".
std::string RemoveThousandSeparators(std::string_view text) {
    const std::string& sep = FormatSettings().ThousandSeparator;
    std::string out(text);
    if (sep.empty()) return out;
    size_t pos = 0;
    while ((pos = out.find(sep, pos)) != std::string::npos) out.erase(pos, sep.size());
    return out;
}

// ---- dates and times ----

std::string FormatDateTime(std::string_view picture, TDateTime value) {
    return FormatDateTime(picture, value, FormatSettings());
}

// Works in two passes: the first finds out whether hours are on a 12-hour clock, the second walks
// through the picture in runs of the same letter and writes each run.
std::string FormatDateTime(std::string_view picture, TDateTime value, const TFormatSettings& fs) {
    DateParts date = DecodeDate(value);
    TimeParts time = DecodeTime(value);
    bool twelveHour = false;
    // The marker may stand after the hour, so it must be known before the hour is written.
    for (size_t i = 0; i + 1 < picture.size(); ++i)
        if (StartsWithText(picture, i, "ampm") || StartsWithText(picture, i, "am/pm") ||
            StartsWithText(picture, i, "a/p"))
            twelveHour = true;
    std::string out;
    // Set by an hour and cleared by the other date and time letters. Separators, literal text and
    // AM/PM markers leave it alone, so the "mm" in "hh:mm" is still the minute.
    bool afterHour = false;
    size_t i = 0;
    while (i < picture.size()) {
        char c = picture[i];
        char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        size_t run = 1;
        // Upper and lower case count as the same letter, so "Mm" is one run of two.
        while (i + run < picture.size() &&
               std::toupper(static_cast<unsigned char>(picture[i + run])) == static_cast<unsigned char>(u))
            ++run;
        if (c == '\'' || c == '"') {
            // Quoted text is copied without its quotes; if the closing quote is missing, it
            // extends to the end of the picture.
            size_t end = picture.find(c, i + 1);
            if (end == std::string::npos) end = picture.size();
            out += picture.substr(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // The three markers are tested before the switch, which would otherwise take the "m" in
        // them for a month or minute.
        if (StartsWithText(picture, i, "ampm")) {
            bool pm = time.Hour >= 12;
            out += pm ? (fs.TimePMString.empty() ? "PM" : fs.TimePMString)
                      : (fs.TimeAMString.empty() ? "AM" : fs.TimeAMString);
            i += 4;
            continue;
        }
        if (StartsWithText(picture, i, "am/pm")) {
            out += time.Hour >= 12 ? "pm" : "am";
            i += 5;
            continue;
        }
        if (StartsWithText(picture, i, "a/p")) {
            out += time.Hour >= 12 ? "p" : "a";
            i += 3;
            continue;
        }
        switch (u) {
        case 'D':
            out += run == 1 ? std::to_string(date.Day) : Pad(date.Day, 2);
            afterHour = false;
            break;
        case 'M':
            // After an hour any run of "m" is the minute, even three or more letters. In
            // "dd.mm.yyyy hh:mm" the first "mm" comes before the hour and is the month.
            if (afterHour) out += run == 1 ? std::to_string(time.Minute) : Pad(time.Minute, 2);
            else if (run >= 3) out += (run == 3 ? fs.ShortMonthNames : fs.LongMonthNames)[static_cast<size_t>(date.Month - 1)];
            else out += run == 1 ? std::to_string(date.Month) : Pad(date.Month, 2);
            afterHour = false;
            break;
        case 'Y':
            out += run <= 2 ? Pad(date.Year % 100, 2) : Pad(date.Year, 4);
            afterHour = false;
            break;
        case 'H': {
            int h = time.Hour;
            if (twelveHour) {
                // Maps 0 to 12, 13 to 1 and leaves 12 as it is.
                h %= 12;
                if (h == 0) h = 12;
            }
            out += run == 1 ? std::to_string(h) : Pad(h, 2);
            afterHour = true;
            break;
        }
        case 'N':
            out += run == 1 ? std::to_string(time.Minute) : Pad(time.Minute, 2);
            afterHour = false;
            break;
        case 'S':
            out += run == 1 ? std::to_string(time.Second) : Pad(time.Second, 2);
            afterHour = false;
            break;
        case 'Z':
            out += run < 3 ? std::to_string(time.MSec) : Pad(time.MSec, 3);
            afterHour = false;
            break;
        // The slash and the colon stand for the separators of the settings; to appear as
        // themselves they have to be quoted.
        case '/':
            for (size_t k = 0; k < run; ++k) out += fs.DateSeparator;
            break;
        case ':':
            for (size_t k = 0; k < run; ++k) out += fs.TimeSeparator;
            break;
        default:
            // Copied from the picture rather than from u, so literal letters keep their case.
            out.append(picture.substr(i, run));
            break;
        }
        i += run;
    }
    return out;
}

std::string DateToStr(TDateTime value) {
    const TFormatSettings& fs = FormatSettings();
    return FormatDateTime(fs.DateFormat(), value, fs);
}

std::string TimeToStr(TDateTime value) {
    const TFormatSettings& fs = FormatSettings();
    return FormatDateTime(fs.LongTimeFormat, value, fs);
}

std::string DateTimeToStr(TDateTime value) {
    const TFormatSettings& fs = FormatSettings();
    std::string s = FormatDateTime(fs.DateFormat(), value, fs);
    TimeParts t = DecodeTime(value);
    if (t.Hour || t.Minute || t.Second || t.MSec) s += " " + FormatDateTime(fs.LongTimeFormat, value, fs);
    return s;
}

bool TryStrToDate(std::string_view text, TDateTime& value) { return TryStrToDate(text, value, FormatSettings()); }

// Scanner::Date stops where the date ends, so the end test is what refuses "1.2.2000 x".
bool TryStrToDate(std::string_view text, TDateTime& value, const TFormatSettings& fs) {
    Scanner sc(text, fs);
    TDateTime v = 0;
    if (!sc.Date(v)) return false;
    sc.SkipBlanks();
    if (!sc.AtEnd()) return false;
    value = v;
    return true;
}

TDateTime StrToDate(std::string_view text) {
    TDateTime v = 0;
    if (!TryStrToDate(text, v)) Raise("'%s' is not a valid date", text);
    return v;
}

bool TryStrToTime(std::string_view text, TDateTime& value) { return TryStrToTime(text, value, FormatSettings()); }

bool TryStrToTime(std::string_view text, TDateTime& value, const TFormatSettings& fs) {
    Scanner sc(text, fs);
    TDateTime v = 0;
    if (!sc.Time(v)) return false;
    sc.SkipBlanks();
    if (!sc.AtEnd()) return false;
    value = v;
    return true;
}

TDateTime StrToTime(std::string_view text) {
    TDateTime v = 0;
    if (!TryStrToTime(text, v)) Raise("'%s' is not a valid time", text);
    return v;
}

bool TryStrToDateTime(std::string_view text, TDateTime& value) {
    return TryStrToDateTime(text, value, FormatSettings());
}

// Tries a date first, then a time after it, and a time alone only if the text doesn't start with a
// date. A date followed by something that isn't a time fails at once.
bool TryStrToDateTime(std::string_view text, TDateTime& value, const TFormatSettings& fs) {
    Scanner sc(text, fs);
    TDateTime date = 0;
    if (sc.Date(date)) {
        sc.SkipBlanks();
        if (sc.AtEnd()) {
            value = date;
            return true;
        }
        TDateTime time = 0;
        if (sc.Time(time)) {
            sc.SkipBlanks();
            if (sc.AtEnd()) {
                value = CombineDateTime(date, time);
                return true;
            }
        }
        return false;
    }
    // "13:05" arrives here when the date separator is a dot, as one number makes no date. The text
    // is read again from its start because sc has already moved.
    return TryStrToTime(text, value, fs);
}

TDateTime StrToDateTime(std::string_view text) {
    TDateTime v = 0;
    if (!TryStrToDateTime(text, v)) Raise("'%s' is not a valid date and time", text);
    return v;
}


}  // namespace kalmor
