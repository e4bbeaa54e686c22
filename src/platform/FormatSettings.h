#pragma once
// The user's locale settings for number, currency, date and time texts.
// At start they follow the locale the environment names (LC_NUMERIC,
// LC_MONETARY, LC_TIME and LC_COLLATE), taken from ICU's locale data, so
// that a locale the C library has not installed reads as well as one it
// has ("C" and "POSIX" keep the plain defaults below); a database's
// language and country replace them once it is open (LocaleFormatSettings).
// They can be replaced as a whole, as the tests do with the fixed Swiss
// German setting.
#include <array>
#include <string>

namespace kalmor {

struct TFormatSettings {
    std::string DecimalSeparator = ".";
    std::string ThousandSeparator;      // may be empty
    int CurrencyDecimals = 2;
    std::string DateSeparator = "/";
    std::string TimeSeparator = ":";
    // Format pictures: d dd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz, "/"
    // the date separator, ":" the time separator, quoted text literal; mmm
    // and mmmm write the month's short and long name.
    std::string ShortDateFormat = "mm/dd/yy";
    std::string LongTimeFormat = "hh:nn:ss";
    std::string TimeAMString;           // empty: 24-hour clock
    std::string TimePMString;
    // Locale name for comparing texts ("de_CH"); empty or "C" compares by
    // the root collation.
    std::string CollationLocale;
    std::array<std::string, 12> ShortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> LongMonthNames = {"January", "February", "March",     "April",   "May",      "June",
                                                  "July",    "August",   "September", "October", "November", "December"};

    // The short date format with a two-digit year ("yy") widened to four
    // digits ("yyyy") when it has no "yyyy" yet: the date format of the
    // attribute texts.
    std::string DateFormat() const;
};

// The settings now in force.
const TFormatSettings& FormatSettings();
void SetFormatSettings(const TFormatSettings& settings);
// Reads the process locale again and makes it the settings in force (this is
// also the start value after a process-state reset).
void LoadFormatSettingsFromProcessLocale();
// The settings of the process locale, without putting them in force.
TFormatSettings ProcessLocaleFormatSettings();
// The settings of a locale ("de_CH", "fr", "en_US") from ICU's data,
// whatever the C library has installed: separators, currency decimals, the
// short date and the medium time format, month names, the day halves of a
// 12-hour clock. An apostrophe-like grouping mark becomes "'", the one a
// keyboard types. An empty name, "C" or "POSIX" gives the plain defaults.
TFormatSettings LocaleFormatSettings(const std::string& localeName);
// "de_CH" from a language and a country code ("DE", "CH"; either may be
// empty; the language "DD", German of Germany, is "de").
std::string LocaleNameOf(const std::string& language, const std::string& country);
// The fixed Swiss German setting: "'" thousands separator, "." decimal
// separator, two currency decimals, "dd.mm.yyyy", "hh:nn:ss", German month
// names.
TFormatSettings SwissGermanFormatSettings();

// Widens "yy" to "yyyy" in a date format that has no "yyyy" (case-insensitive).
std::string WidenYearInDateFormat(const std::string& format);
// Converts an ICU date/time pattern ("dd.MM.yy", "HH:mm:ss", "h:mm a") to ours.
std::string DateFormatFromIcuPattern(const std::string& pattern);

// Counts the changes of the settings in force, so callers can drop caches.
unsigned FormatSettingsGeneration();

}  // namespace kalmor
