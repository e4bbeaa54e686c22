/*
 * Does the shared conversions and calculations of the program: rounding, calendar dates, date and
 * number texts, version texts, Unicode, paths and file times. Calendar functions split a
 * day-counting value into parts, compute on whole numbers and encode it again, so most of those
 * that return a period's first or last day drop the time. Text parsers cut their input with Split
 * or find and report bad input by exceptions, while path and lookup helpers return an unchanged
 * text, zero or false. The only state kept here is the century window, which XonStrToDate uses
 * through ExpandTwoDigitYear.
 */
#include "foundation/xonUtils.h"

#include <cmath>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "foundation/CurrencyMath.h"
#include "platform/DateCalc.h"
#include "platform/LocaleCompare.h"
#include "platform/LocaleText.h"
#include "platform/RuntimeErrors.h"
#include "platform/SystemInfo.h"

#ifndef KALMOR_FILE_VERSION
#define KALMOR_FILE_VERSION ""
#endif

namespace kalmor {

namespace {
constinit ProcessValue<int> twoDigitWindow{"xonUtils.TwoDigitYearCenturyWindow", [] { return 50; }};

// The result has at least one element: an empty text gives one empty part, and neighbouring
// separators give empty parts between them, so callers can check the exact number of parts.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(sep, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

bool IsPathDelimiter(char c) { return c == '/' || c == '\\'; }

std::string TwoDigits(int v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

// The position is a zero-based index into the caller's input, counted in 16-bit units for
// WideToUtf8 and in bytes for Utf8ToWide.
[[noreturn]] void MalformedUtf(const char* where, size_t position) {
    throw Exception(Format("%s: malformed text at position %d", {where, static_cast<long long>(position)}));
}
}  // namespace

// ---- rounding ----

Currency RoundCurrencyToUnit(Currency amount) { return curr::RoundToStep(amount, Currency::FromScaled(10000), true); }
// Steps are given in ten-thousandths, so 500 stands for 0.05 and 100 for 0.01.
Currency RoundCurrency05(Currency amount) { return curr::RoundToStep(amount, Currency::FromScaled(500)); }
Currency RoundCurrency01(Currency amount) { return curr::RoundToStep(amount, Currency::FromScaled(100)); }
Currency RoundCurrency0001(Currency amount) { return amount; }

int64_t RoundToMultiple(int64_t n, double number) {
    if (n < 1) n = 1;
    // Halves to even whatever rounding mode the caller left set.
    const double exact = number / static_cast<double>(n);
    // An exact half is halved again, rounded and doubled, which lands on the even neighbour:
    // number 12.5 with n 5 gives 2.5, then 2 * round(1.25) = 2 and the result 10.
    const double k = std::fabs(exact - std::trunc(exact)) == 0.5 ? 2 * std::round(exact / 2) : std::round(exact);
    int64_t result;
    // The range check must come before the cast, because casting a double that int64 cannot hold
    // is undefined. Written as a negated "less than", it also catches NaN, for which every such
    // comparison is false.
    if (!(std::fabs(k) < 9.2e18) || __builtin_mul_overflow(n, static_cast<int64_t>(k), &result))
        throw ERangeError();
    return result;
}

// ---- calendar ----

TDateTime AddYears(int n, TDateTime date) { return IncMonth(date, 12 * n); }
TDateTime AddDays(int n, TDateTime date) { return date + n; }
// Dates count in days, so a minute is 1/1440 of the unit.
TDateTime AddMinutes(int64_t n, TDateTime date) { return date + static_cast<double>(n) / 1440.0; }

TDateTime FirstDayOfMonth(TDateTime date) {
    DateParts d = DecodeDate(date);
    return EncodeDate(d.Year, d.Month, 1);
}
TDateTime LastDayOfMonth(TDateTime date) {
    DateParts d = DecodeDate(date);
    // Gives midnight at the start of the last day, so a comparison "up to" this value leaves out
    // later times on that day.
    return EncodeDate(d.Year, d.Month, DaysInMonth(d.Year, d.Month));
}
TDateTime FirstDayOfYear(TDateTime date) { return EncodeDate(GetYear(date), 1, 1); }
TDateTime LastDayOfYear(TDateTime date) { return EncodeDate(GetYear(date), 12, 31); }
TDateTime FirstDayOfQuarter(TDateTime date) {
    DateParts d = DecodeDate(date);
    // Integer division maps the month to its quarter's first month: August gives (8 - 1) / 3 * 3 +
    // 1 = 7.
    return EncodeDate(d.Year, (d.Month - 1) / 3 * 3 + 1, 1);
}
TDateTime LastDayOfQuarter(TDateTime date) {
    DateParts d = DecodeDate(date);
    int month = (d.Month - 1) / 3 * 3 + 3;
    return EncodeDate(d.Year, month, DaysInMonth(d.Year, month));
}

int DayOfWeekMonday(TDateTime date) {
    int dow = DayOfWeek(date);  // 1 Sunday .. 7 Saturday
    return dow == 1 ? 7 : dow - 1;
}
TDateTime FirstDayOfWeek(TDateTime date) { return DateOf(date) - (DayOfWeekMonday(date) - 1); }

// An ISO week belongs to the year that holds its Thursday, so the weeks are counted from that
// year's 1 January. For Friday 1 January 2021 the Thursday is 31 December 2020, 365 days after 1
// January 2020, and 365 / 7 + 1 gives week 53.
int WeekOfYear(TDateTime date) {
    TDateTime thursday = FirstDayOfWeek(date) + 3;
    TDateTime newYear = EncodeDate(GetYear(thursday), 1, 1);
    return static_cast<int>(std::lround(thursday - newYear)) / 7 + 1;
}

int GetYear(TDateTime date) { return DecodeDate(date).Year; }
int GetMonth(TDateTime date) { return DecodeDate(date).Month; }
int GetDay(TDateTime date) { return DecodeDate(date).Day; }

std::string DateToEncodeDateText(TDateTime date) {
    DateParts d = DecodeDate(date);
    return Format("encodeDate(%d,%d,%d)", {d.Year, d.Month, d.Day});
}

// ---- date texts ----

int GetTwoDigitYearCenturyWindow() { return *twoDigitWindow; }
void SetTwoDigitYearCenturyWindow(int years) { *twoDigitWindow = years; }

// The pivot is the earliest year a two-digit year can mean. With current year 2024 and window 50
// it is 1974: 80 becomes 1980, while 30 first becomes 1930, lies before the pivot and moves on to
// 2030.
int ExpandTwoDigitYear(int year, int currentYear) {
    int pivot = currentYear - *twoDigitWindow;
    int result = year + pivot / 100 * 100;
    if (result < pivot) result += 100;
    return result;
}

TDateTime XonStrToDate(const std::string& text) {
    try {
        // A single "-" anywhere selects the ISO form, so a text with dashes is never tried as a
        // German date.
        if (text.find('-') != std::string::npos) return ISO8601ToDateTime(text);
        std::vector<std::string> parts = Split(text, '.');
        if (parts.size() != 3) throw Exception(Format("invalid german date string %s", {text}));
        int day = StrToInt(text::Trim(parts[0]));
        int month = StrToInt(text::Trim(parts[1]));
        int year = StrToInt(text::Trim(parts[2]));
        // Only 0 to 99 is expanded; a year with more digits such as 1985 is taken as written.
        if (year >= 0 && year < 100) year = ExpandTwoDigitYear(year, GetYear(Today()));
        return EncodeDate(year, month, day);
    } catch (const std::exception& e) {
        // Errors of both forms, including the part count above, end here, so callers see one
        // message with the original text and the reason.
        throw Exception(Format("XonStrToDate: invalid date string %s (%s)", {text, e.what()}));
    }
}

TDateTime ISO8601ToDateTime(const std::string& text) {
    size_t dash1 = text.find('-');
    if (dash1 == std::string::npos) throw Exception("illegal ISO8601 date string");
    size_t dash2 = text.find('-', dash1 + 1);
    if (dash2 == std::string::npos) throw Exception("illegal ISO8601 date string");
    int year = StrToInt(text.substr(0, dash1));
    int month = StrToInt(text.substr(dash1 + 1, dash2 - dash1 - 1));
    std::string rest = text.substr(dash2 + 1);
    size_t t = rest.find('T');
    // Without a "T" the whole rest must be the day number.
    if (t == std::string::npos) return EncodeDate(year, month, StrToInt(rest));

    int day = StrToInt(rest.substr(0, t));
    rest = rest.substr(t + 1);
    size_t colon = rest.find(':');
    if (colon == std::string::npos) throw Exception("illegal ISO8601 date/time string");
    int hour = StrToInt(rest.substr(0, colon));
    rest = rest.substr(colon + 1);
    int minute = 0, second = 0, msec = 0;
    colon = rest.find(':');
    if (colon == std::string::npos) {
        minute = StrToInt(rest.substr(0, 3));
    } else {
        minute = StrToInt(rest.substr(0, colon));
        std::string secs = rest.substr(colon + 1);
        // Only two characters are read as seconds; what follows counts only if it starts with a
        // fraction point, which is how a zone is passed over.
        second = StrToInt(secs.substr(0, 2));
        if (secs.size() > 2 && secs[2] == '.') {
            std::string digits;
            for (size_t i = 3; i < secs.size() && digits.size() < 3 && secs[i] >= '0' && secs[i] <= '9'; ++i)
                digits.push_back(secs[i]);
            if (!digits.empty()) {
                // The fraction is cut at three digits and filled up with zeros on the right, since
                // its digits count from the left: ".5" means 500 milliseconds, not 5, and ".1239"
                // gives 123.
                digits.resize(3, '0');
                msec = StrToInt(digits);
            }
        }
    }
    return CombineDateTime(EncodeDate(year, month, day), EncodeTime(hour, minute, second, msec));
}

std::string DateTimeToISO8601(TDateTime value) {
    DateParts d = DecodeDate(value);
    std::string year = std::to_string(d.Year);
    while (year.size() < 4) year = "0" + year;
    std::string out = year + "-" + TwoDigits(d.Month) + "-" + TwoDigits(d.Day);
    // A value at exactly midnight cannot be told from a plain date, so it is written without a
    // time.
    if (TimeOf(value) == 0) return out;
    TimeParts t = DecodeTime(value);
    const std::string& sep = FormatSettings().TimeSeparator;
    return out + "T" + TwoDigits(t.Hour) + sep + TwoDigits(t.Minute) + sep + TwoDigits(t.Second);
}

// ---- versions ----

int64_t VersionStringToInt(const std::string& text) {
    static const int64_t weights[] = {1000000, 100000, 1000, 1};
    int64_t result = 0;
    std::vector<std::string> parts = Split(text, '.');
    for (size_t i = 0; i < parts.size(); ++i) {
        int64_t value = StrToInt(parts[i]);
        // Parts after the fourth have no weight but are still converted, so a non-numeric one
        // raises as well. Missing parts count as zero: "6.1" gives 6100000.
        if (i < 4) result += value * weights[i];
    }
    return result;
}

// Only the requested part is converted, so a non-numeric part elsewhere in the text does not
// disturb the result.
int VersionPart(const std::string& text, int n) {
    if (n < 1) return 0;
    std::vector<std::string> parts = Split(text, '.');
    if (static_cast<size_t>(n) > parts.size()) return 0;
    int32_t value = 0;
    if (!TryStrToInt(parts[static_cast<size_t>(n) - 1], value)) throw Exception("invalid version string");
    return value;
}

std::string VersionWithoutBuild(const std::string& text) {
    size_t pos = std::string::npos;
    size_t from = 0;
    for (int i = 0; i < 3; ++i) {
        pos = text.find('.', from);
        if (pos == std::string::npos) return text;
        from = pos + 1;
    }
    return text.substr(0, pos);
}

std::string GetFileVersionString() { return KALMOR_FILE_VERSION; }

// ---- texts ----

int CompareTextLocale(const std::string& a, const std::string& b) {
    int r = LocaleCompare(a, b, LocaleCompareStrength::IgnoreCaseAndAccents);
    // Reduces the comparison result to its sign, so callers may test for exactly -1 or 1.
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

std::string XmlEscape(const std::string& text, bool keepHigh) {
    std::string out;
    // Works on decoded characters, not bytes, so that a multi-byte character yields one reference:
    // "ä" becomes "&#228;".
    for (char32_t c : text::Decode(text)) {
        if (c == '&') out += "&amp;";
        else if (c == '<') out += "&lt;";
        else if (c > '~' && !keepHigh) out += "&#" + std::to_string(static_cast<uint32_t>(c)) + ";";
        else text::AppendUtf8(out, c);
    }
    return out;
}

std::string WideToUtf8(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) MalformedUtf("WideToUtf8", i);
            // Each half of the pair carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) +
            // 0x200 = U+1F600. The low half is then skipped, or the next round would report it as
            // a lone surrogate.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            MalformedUtf("WideToUtf8", i);
        }
        text::AppendUtf8(out, c);
    }
    return out;
}

std::u16string Utf8ToWide(const std::string& text) {
    std::u16string out;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        char32_t c;
        size_t len;
        // The lead byte tells the sequence length and holds the top bits of the code point. A
        // continuation byte in this place, or a byte from 0xF8 up, starts no sequence and raises.
        if (b < 0x80) { c = b; len = 1; }
        else if ((b & 0xE0) == 0xC0) { c = b & 0x1F; len = 2; }
        else if ((b & 0xF0) == 0xE0) { c = b & 0x0F; len = 3; }
        else if ((b & 0xF8) == 0xF0) { c = b & 0x07; len = 4; }
        else MalformedUtf("Utf8ToWide", i);
        // Checked before the continuation bytes are read, so a sequence cut off at the end of the
        // text never leads to reading past it.
        if (i + len > text.size()) MalformedUtf("Utf8ToWide", i);
        for (size_t k = 1; k < len; ++k) {
            unsigned char cb = static_cast<unsigned char>(text[i + k]);
            if ((cb & 0xC0) != 0x80) MalformedUtf("Utf8ToWide", i + k);
            c = (c << 6) | (cb & 0x3F);
        }
        // Smallest code point for each sequence length, indexed by the length. A smaller value is
        // an overlong form: C0 80 decodes to 0, below the 0x80 that two bytes must reach.
        static const char32_t minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (c < minimum[len] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) MalformedUtf("Utf8ToWide", i);
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += len;
    }
    return out;
}

namespace {
TFormatSettings DotSettings() {
    // Changes a copy, so the program's own format settings stay as they are. Clearing the
    // thousands separator keeps a locale's "." from having two meanings.
    TFormatSettings fs = FormatSettings();
    fs.DecimalSeparator = ".";
    fs.ThousandSeparator.clear();
    return fs;
}
}  // namespace

double DotStrToFloat(const std::string& text) {
    double v = 0;
    if (!TryStrToFloat(text, v, DotSettings()))
        throw EConvertError(Format("'%s' is not a valid floating point value", {text}));
    return v;
}

std::string FloatToDotStr(double value) { return FloatToStr(value, DotSettings()); }

Currency StrToCurrNoThousands(const std::string& text) { return StrToCurr(RemoveThousandSeparators(text)); }
bool TryStrToCurrNoThousands(const std::string& text, Currency& value) {
    return TryStrToCurr(RemoveThousandSeparators(text), value);
}
Currency StrToCurrIgnoreThousands(const std::string& text) { return StrToCurrNoThousands(text); }

// Adds no enclosing quotes; the caller writes those: O'Neil becomes O''Neil.
std::string EscapeSqlQuotes(const std::string& text) {
    std::string out;
    for (char c : text) {
        out.push_back(c);
        if (c == '\'') out.push_back('\'');
    }
    return out;
}

void TDelimitedStringList::SetDelimitedText(const std::string& text) {
    items_.clear();
    // An empty delimiter would be found at every start without moving it on, and the loop below
    // would never end; the whole text becomes the only item.
    if (delimiter_.empty()) {
        items_.push_back(text);
        return;
    }
    size_t start = 0;
    for (;;) {
        size_t pos = text.find(delimiter_, start);
        if (pos == std::string::npos) break;
        items_.push_back(text.substr(start, pos - start));
        start = pos + delimiter_.size();
    }
    items_.push_back(text.substr(start));
}

// ---- paths, files and process ----

std::string StripLeadingBackslashes(const std::string& path) {
    size_t i = 0;
    while (i < path.size() && IsPathDelimiter(path[i])) ++i;
    return path.substr(i);
}

std::string StripTrailingBackslashes(const std::string& path) {
    size_t n = path.size();
    while (n > 0 && IsPathDelimiter(path[n - 1])) --n;
    return path.substr(0, n);
}

// An empty path stays empty, because adding the delimiter would turn it into the root folder.
// PlanDokumentZiel relies on this to notice a missing document folder.
std::string IncludeTrailingBackslashText(const std::string& path) {
    if (path.empty() || IsPathDelimiter(path.back())) return path;
    return path + "/";
}

// Absolute is a leading delimiter or a ":" as second character, so Windows drive paths such as
// "C:/x" count too.
bool IsAbsolutePath(const std::string& path) {
    return (!path.empty() && IsPathDelimiter(path[0])) || (path.size() >= 2 && path[1] == ':');
}

std::string ReplaceInvalidPathChars(const std::string& path) {
    // The first two characters are copied unchecked so that the colon of a drive letter survives:
    // "C:/a:b" becomes "C:/a-b".
    std::string out = path.substr(0, std::min<size_t>(2, path.size()));
    for (size_t i = out.size(); i < path.size(); ++i) {
        char c = path[i];
        switch (c) {
            case '"': case '*': case ':': case '<': case '>': case '?': case '|':
                out.push_back('-');
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

std::string GetProgramFileName() { return os::ProgramFileName(); }
std::string GetProgramDir() { return os::ProgramDir(); }
std::string GetLocalComputerName() { return os::ComputerName().substr(0, 15); }
std::string GetWindowsUserName() { return os::LoginName(); }
std::string CreateTempFileName() { return os::CreateTempFile("XON"); }

namespace {
// Rounds down to an even second and drops the milliseconds: 12:00:07.9 becomes 12:00:06. Two times
// are best compared after both went through this step.
TDateTime TwoSecondPrecision(TDateTime t) {
    TimeParts p = DecodeTime(t);
    return CombineDateTime(DateOf(t), EncodeTime(p.Hour, p.Minute, p.Second / 2 * 2, 0));
}
}  // namespace

TDateTime FileModifiedTime(const std::string& path) {
    TDateTime t = 0;
    return os::FileModified(path, t) ? TwoSecondPrecision(t) : 0;
}

TDateTime FileCreatedTime(const std::string& path) {
    TDateTime t = 0;
    return os::FileCreated(path, t) ? TwoSecondPrecision(t) : 0;
}

bool ShellOpen(const std::string& target) { return os::OpenWithDesktop(target); }

bool IsDispatchVariant(const Variant& value) {
    // The kind is tested first, so the interface is asked for only when the variant holds one; an
    // interface that is not set gives false.
    return value.Kind() == VarKind::Interface && value.AsInterface();
}

}  // namespace kalmor
