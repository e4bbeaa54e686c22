#pragma once
// Stateless helpers the whole system shares: money rounding, calendar
// arithmetic (weeks begin on Monday, ISO 8601 week numbers), German and
// ISO 8601 date texts, version numbers, UTF-8 conversion, XML escaping,
// locale-independent number texts, paths and process facts.
//
// Path texts use "/" as folder delimiter; where a delimiter is looked for, \ of paths written on
// Windows counts too. Numeric character references of XmlEscape carry Unicode code points.
#include <cstdint>
#include <string>
#include <vector>

#include "base/Variant.h"

namespace kalmor {

// --- Rounding (currency amounts are exact ten-thousandths; the arithmetic
// of amounts is foundation/CurrencyMath.h) ---
// To a whole unit, halves away from zero (2.5 -> 3, -2.5 -> -3).
Currency RoundCurrencyToUnit(Currency amount);
// To a multiple of 0.05, halves to the even multiple (0.025 -> 0.00, 0.075 -> 0.10).
Currency RoundCurrency05(Currency amount);
// To a multiple of 0.01, halves to the even multiple.
Currency RoundCurrency01(Currency amount);
// To a multiple of 0.0001 (every amount already is one).
Currency RoundCurrency0001(Currency amount);
// n times (number / n rounded to the nearest whole number, halves to even);
// n below 1 counts as 1; a result outside int64 raises ERangeError.
int64_t RoundToMultiple(int64_t n, double number);

// --- Calendar ---
TDateTime AddYears(int n, TDateTime date);
TDateTime AddDays(int n, TDateTime date);          // the time is kept
TDateTime AddMinutes(int64_t n, TDateTime date);
TDateTime FirstDayOfMonth(TDateTime date);
TDateTime LastDayOfMonth(TDateTime date);
TDateTime FirstDayOfYear(TDateTime date);
TDateTime LastDayOfYear(TDateTime date);
TDateTime FirstDayOfQuarter(TDateTime date);
TDateTime LastDayOfQuarter(TDateTime date);
// The Monday of the date's week (a Sunday belongs to the week begun six days before).
TDateTime FirstDayOfWeek(TDateTime date);
// 1 for Monday to 7 for Sunday.
int DayOfWeekMonday(TDateTime date);
// ISO 8601 week number.
int WeekOfYear(TDateTime date);
int GetYear(TDateTime date);
int GetMonth(TDateTime date);
int GetDay(TDateTime date);
// "encodeDate(<year>,<month>,<day>)".
std::string DateToEncodeDateText(TDateTime date);

// --- Date texts ---
// The window of two-digit years: a year below 100 lies within the W years
// before and the 100 - W years after the current year (W = 50).
int GetTwoDigitYearCenturyWindow();
void SetTwoDigitYearCenturyWindow(int years);
// The year of a two-digit year, counted from the given current year.
int ExpandTwoDigitYear(int year, int currentYear);
// A German date "d.m.y" (two-digit years by the window), or with "-" an
// ISO 8601 text. Raises "XonStrToDate: invalid date string <text> (<reason>)".
TDateTime XonStrToDate(const std::string& text);
// "yyyy-mm-dd" with an optional "Thh:nn[:ss[.zzz]]"; anything after the
// seconds (a zone) is ignored. Raises "illegal ISO8601 date string",
// "illegal ISO8601 date/time string" or a conversion error.
TDateTime ISO8601ToDateTime(const std::string& text);
// "yyyy-mm-dd", with "Thh:nn:ss" when the value has a time.
std::string DateTimeToISO8601(TDateTime value);

// --- Versions ---
// Numbers weighted 1000000, 100000, 1000 and 1 ("6.1.0.10" -> 6100010);
// a part that is not a number raises the conversion error of integer texts.
int64_t VersionStringToInt(const std::string& text);
// The n-th number (from 1); 0 for n below 1 or too few numbers; raises
// "invalid version string" for a part that is not a number.
int VersionPart(const std::string& text, int n);
// The text up to its third ".".
std::string VersionWithoutBuild(const std::string& text);
// The program's version "major.minor.release.build".
std::string GetFileVersionString();

// --- Texts ---
// -1, 0 or 1 by the user's locale, ignoring case and accents.
int CompareTextLocale(const std::string& a, const std::string& b);
// "&" -> "&amp;", "<" -> "&lt;"; unless keepHigh, every character above "~"
// becomes a numeric character reference of its code point.
std::string XmlEscape(const std::string& text, bool keepHigh);
// UTF-16 <-> UTF-8. A character beyond U+FFFF is one surrogate pair in
// UTF-16 and one four-byte sequence in UTF-8. Malformed input (a lone
// surrogate, a bad or missing continuation byte, an overlong form) raises an
// error naming the position.
std::string WideToUtf8(const std::u16string& text);
std::u16string Utf8ToWide(const std::string& text);
// Number texts with "." as decimal separator, whatever the locale.
double DotStrToFloat(const std::string& text);
std::string FloatToDotStr(double value);
// Currency texts with every thousands separator of the locale removed first.
Currency StrToCurrNoThousands(const std::string& text);
bool TryStrToCurrNoThousands(const std::string& text, Currency& value);
Currency StrToCurrIgnoreThousands(const std::string& text);
// Every "'" doubled, for SQL string literals.
std::string EscapeSqlQuotes(const std::string& text);

// A string list that splits at one delimiter text.
class TDelimitedStringList {
public:
    explicit TDelimitedStringList(std::string delimiter) : delimiter_(std::move(delimiter)) {}
    // Clears the list and adds the pieces between the delimiters (exact,
    // case-sensitive); the piece after the last delimiter is always added.
    void SetDelimitedText(const std::string& text);
    const std::string& GetDelimiter() const { return delimiter_; }
    size_t Count() const { return items_.size(); }
    const std::string& operator[](size_t i) const { return items_.at(i); }
    const std::vector<std::string>& Items() const { return items_; }
    void Add(const std::string& item) { items_.push_back(item); }
    void Clear() { items_.clear(); }

private:
    std::string delimiter_;
    std::vector<std::string> items_;
};

// --- Paths, files and process ---
// Paths use "/" as folder delimiter; "\" of paths written on Windows is
// accepted where a delimiter is looked for.
std::string StripLeadingBackslashes(const std::string& path);
std::string StripTrailingBackslashes(const std::string& path);
std::string IncludeTrailingBackslashText(const std::string& path);
bool IsAbsolutePath(const std::string& path);
// Keeps the first two characters, then replaces each of " * : < > ? | by "-";
// the folder delimiter and all other characters stay.
std::string ReplaceInvalidPathChars(const std::string& path);
std::string GetProgramFileName();
// With a trailing "/".
std::string GetProgramDir();
// At most 15 characters.
std::string GetLocalComputerName();
// The login name of the user the program runs as (there is no domain part on
// this system); empty when unknown.
std::string GetWindowsUserName();
// A new, empty file "XON..." in the temporary folder.
std::string CreateTempFileName();
// Local time at two-second precision; 0 for a missing file or a folder.
TDateTime FileModifiedTime(const std::string& path);
TDateTime FileCreatedTime(const std::string& path);
// Opens a file, folder or web address with the desktop's opener (never
// through a shell); false when that failed.
bool ShellOpen(const std::string& target);
// True when the variant holds an interface that is set.
bool IsDispatchVariant(const Variant& value);

}  // namespace kalmor
