#pragma once
// The user's locale settings for number, currency, date and time texts.
// At start they are read from the process locale (the environment's
// LC_NUMERIC, LC_MONETARY, LC_TIME and LC_COLLATE, without changing the C
// library's own locale); they can be replaced as a whole, as the tests do
// with the fixed Swiss German setting.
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
// The fixed Swiss German setting: "'" thousands separator, "." decimal
// separator, two currency decimals, "dd.mm.yyyy", "hh:nn:ss", German month
// names.
TFormatSettings SwissGermanFormatSettings();

// Widens "yy" to "yyyy" in a date format that has no "yyyy" (case-insensitive).
std::string WidenYearInDateFormat(const std::string& format);
// Converts a C-library date/time picture ("%d.%m.%Y", "%H:%M:%S") to ours.
std::string DateFormatFromStrftime(const std::string& picture);

// Counts the changes of the settings in force, so callers can drop caches.
unsigned FormatSettingsGeneration();

}  // namespace kalmor
