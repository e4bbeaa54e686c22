/*
 * Holds one set of locale settings for the process, loaded at first use from the environment and
 * replaced as a whole by SetFormatSettings, which counts the change. LocaleFormatSettings opens
 * ICU formatters for a locale, reads their symbols and patterns and has the patterns translated
 * into format pictures. When a formatter cannot be opened, its part keeps the plain defaults.
 * ProcessLocaleFormatSettings does this for the separate locale categories and combines the
 * results.
 */
#include "platform/FormatSettings.h"

#include <unicode/udat.h>
#include <unicode/unum.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <memory>

#include "base/ProcessValue.h"
#include "base/Text.h"

namespace kalmor {

namespace {

// loaded tells settings not yet read from settings that happen to equal the defaults.
struct State {
    bool loaded = false;
    TFormatSettings settings;
    unsigned generation = 0;
};

// The reset returns to the process locale.
constinit ProcessValue<State> state{"platform.FormatSettings", [](State&) { LoadFormatSettingsFromProcessLocale(); }};

State& GetState() { return *state; }

std::string EnvLocaleName(const char* category) {
    // The usual POSIX precedence: LC_ALL overrides the category, and LANG serves when neither is
    // set. A variable set to empty text counts as unset.
    for (const char* var : {"LC_ALL", category, "LANG"}) {
        const char* v = std::getenv(var);
        if (v && *v) return v;
    }
    return "C";
}

// "de_CH.UTF-8@euro" -> "de_CH".
std::string BareLocaleName(std::string name) {
    size_t cut = name.find_first_of(".@");
    if (cut != std::string::npos) name.resize(cut);
    // Tested after the cut, so "C.UTF-8" counts as "C" too. The empty name makes
    // LocaleFormatSettings answer the plain defaults.
    if (name == "C" || name == "POSIX") return "";
    return name;
}

// The first character of a picture that is not a format letter.
std::string SeparatorOf(const std::string& picture, const std::string& letters, const std::string& fallback) {
    // For "dd.mm.yyyy" and the letters "dmy" this answers "."; a picture of letters and quotes
    // alone gives the fallback.
    for (size_t i = 0; i < picture.size(); ++i) {
        char c = picture[i];
        if (letters.find(static_cast<char>(std::tolower(static_cast<unsigned char>(c)))) == std::string::npos &&
            c != '\'' && c != '"')
            return std::string(1, c);
    }
    return fallback;
}

}  // namespace

std::string WidenYearInDateFormat(const std::string& format) {
    std::string lower = text::LowerCase(format);
    if (lower.find("yyyy") != std::string::npos) return format;
    // The search runs on the lower-case copy but the edit on the original, so the other letters
    // keep their case: "DD.MM.YY" becomes "DD.MM.yyyy". A single "y" is left alone.
    size_t pos = lower.find("yy");
    if (pos == std::string::npos) return format;
    std::string result = format;
    result.replace(pos, 2, "yyyy");
    return result;
}

std::string TFormatSettings::DateFormat() const { return WidenYearInDateFormat(ShortDateFormat); }

// Reads the pattern in runs of one letter, as the length of a run selects the form: "d. MMMM y"
// becomes "d. mmmm yyyy" and "h:mm a" becomes "h:nn ampm".
std::string DateFormatFromIcuPattern(const std::string& pattern) {
    std::string out;
    for (size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'') {
            // 'text' is literal text, '' one quote.
            size_t close = pattern.find('\'', i + 1);
            // Two quotes in a row become a quote inside double quotes, the literal form of our
            // pictures.
            if (close == i + 1) {
                out += "\"'\"";
                i += 2;
                continue;
            }
            // An unclosed quote takes the rest of the pattern as literal text, and the loop then
            // ends.
            if (close == std::string::npos) close = pattern.size();
            out += '"' + pattern.substr(i + 1, close - i - 1) + '"';
            i = close + 1;
            continue;
        }
        size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        i += run;
        switch (c) {
        case 'd': out += run == 1 ? "d" : "dd"; break;
        case 'M': case 'L': out += run == 1 ? "m" : run == 2 ? "mm" : run == 3 ? "mmm" : "mmmm"; break;
        // Only a run of two means a two-digit year; ICU's single "y" is the full year.
        case 'y': case 'Y': case 'u': out += run == 2 ? "yy" : "yyyy"; break;
        case 'H': case 'h': case 'k': case 'K': out += run == 1 ? "h" : "hh"; break;
        // Minutes must become "n", because "m" is the month in our pictures.
        case 'm': out += run == 1 ? "n" : "nn"; break;
        case 's': out += run == 1 ? "s" : "ss"; break;
        case 'S': out += "zzz"; break;
        case 'a': case 'b': case 'B': out += "ampm"; break;
        case 'E': case 'e': case 'c': case 'G': case 'z': case 'Z': case 'v': case 'V': case 'O': case 'X': case 'x':
            break;  // weekdays, eras and zones are not written
        default: out.append(run, c); break;
        }
    }
    // A blank left before a dropped field.
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

namespace {

std::string Utf8(const UChar* text, int32_t length) {
    if (length <= 0) return {};
    int32_t needed = 0;
    UErrorCode status = U_ZERO_ERROR;
    // The first call only measures the text. ICU reports the missing buffer as an overflow error,
    // which is expected here.
    u_strToUTF8(nullptr, 0, &needed, text, length, &status);
    std::string out(static_cast<size_t>(needed), '\0');
    // ICU functions do nothing when handed a failed status, so the overflow of the first call must
    // be cleared.
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), needed, nullptr, text, length, &status);
    return U_FAILURE(status) ? std::string() : out;
}

struct NumberFormatCloser {
    void operator()(UNumberFormat* f) const { unum_close(f); }
};
struct DateFormatCloser {
    void operator()(UDateFormat* f) const { udat_close(f); }
};
using NumberFormatPtr = std::unique_ptr<UNumberFormat, NumberFormatCloser>;
using DateFormatPtr = std::unique_ptr<UDateFormat, DateFormatCloser>;

// A symbol too long for the buffer makes ICU report a failure, so the answer is empty, never cut
// short.
std::string NumberSymbol(UNumberFormat* format, UNumberFormatSymbol symbol) {
    UChar buffer[32];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = unum_getSymbol(format, symbol, buffer, 32, &status);
    return U_FAILURE(status) ? std::string() : Utf8(buffer, std::min(length, 32));
}

std::string DatePattern(UDateFormat* format) {
    UChar buffer[128];
    UErrorCode status = U_ZERO_ERROR;
    // false asks for the standard pattern letters rather than localized ones;
    // DateFormatFromIcuPattern knows just the standard ones.
    const int32_t length = udat_toPattern(format, false, buffer, 128, &status);
    return U_FAILURE(status) ? std::string() : Utf8(buffer, std::min(length, 128));
}

std::string DateSymbol(UDateFormat* format, UDateFormatSymbolType type, int32_t index) {
    UChar buffer[64];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = udat_getSymbols(format, type, index, buffer, 64, &status);
    return U_FAILURE(status) ? std::string() : Utf8(buffer, std::min(length, 64));
}

// Marks that read as an apostrophe, and the blanks ICU groups with.
std::string TypedGroupingMark(const std::string& mark) {
    // Swiss locales, for example, group with U+2019.
    if (mark == "\u2019" || mark == "\u02BC" || mark == "\u2032") return "'";
    // The no-break blanks become a plain one, as in "1 234".
    if (mark == "\u00A0" || mark == "\u202F") return " ";
    return mark;
}

}  // namespace

TFormatSettings LocaleFormatSettings(const std::string& localeName) {
    TFormatSettings s;
    const std::string bare = BareLocaleName(localeName);
    if (bare.empty()) return s;
    const char* locale = bare.c_str();
    UErrorCode status = U_ZERO_ERROR;
    NumberFormatPtr number(unum_open(UNUM_DECIMAL, nullptr, 0, locale, nullptr, &status));
    // A locale ICU does not know is no failure: ICU falls back to more general data with a
    // warning, which U_SUCCESS accepts.
    if (U_SUCCESS(status) && number) {
        const std::string decimal = NumberSymbol(number.get(), UNUM_DECIMAL_SEPARATOR_SYMBOL);
        if (!decimal.empty()) s.DecimalSeparator = decimal;
        // Unlike the decimal separator, an empty mark is taken over, since numbers may be written
        // without grouping.
        s.ThousandSeparator = TypedGroupingMark(NumberSymbol(number.get(), UNUM_GROUPING_SEPARATOR_SYMBOL));
    }
    // Each formatter starts with a fresh status, so that one failure does not stop the following
    // ones.
    status = U_ZERO_ERROR;
    NumberFormatPtr currency(unum_open(UNUM_CURRENCY, nullptr, 0, locale, nullptr, &status));
    if (U_SUCCESS(status) && currency) {
        const int32_t digits = unum_getAttribute(currency.get(), UNUM_MAX_FRACTION_DIGITS);
        // The digits follow the currency of the locale's country: "ja_JP" gives 0. Outside 0 to 4
        // the default 2 stays.
        if (digits >= 0 && digits <= 4) s.CurrencyDecimals = digits;
    }
    status = U_ZERO_ERROR;
    // ICU takes the time style before the date style, so this one formats a date alone.
    DateFormatPtr date(udat_open(UDAT_NONE, UDAT_SHORT, locale, nullptr, -1, nullptr, -1, &status));
    if (U_SUCCESS(status) && date) {
        const std::string picture = DateFormatFromIcuPattern(DatePattern(date.get()));
        if (!picture.empty()) s.ShortDateFormat = picture;
        for (int32_t m = 0; m < 12; ++m) {
            const std::string shortName = DateSymbol(date.get(), UDAT_SHORT_MONTHS, m);
            const std::string longName = DateSymbol(date.get(), UDAT_MONTHS, m);
            if (!shortName.empty()) s.ShortMonthNames[static_cast<size_t>(m)] = shortName;
            if (!longName.empty()) s.LongMonthNames[static_cast<size_t>(m)] = longName;
        }
    }
    status = U_ZERO_ERROR;
    DateFormatPtr time(udat_open(UDAT_MEDIUM, UDAT_NONE, locale, nullptr, -1, nullptr, -1, &status));
    if (U_SUCCESS(status) && time) {
        const std::string picture = DateFormatFromIcuPattern(DatePattern(time.get()));
        if (!picture.empty()) s.LongTimeFormat = picture;
        // The day halves are filled in for a 12-hour picture alone, because an empty TimeAMString
        // stands for the 24-hour clock.
        if (s.LongTimeFormat.find("ampm") != std::string::npos) {
            s.TimeAMString = DateSymbol(time.get(), UDAT_AM_PMS, 0);
            s.TimePMString = DateSymbol(time.get(), UDAT_AM_PMS, 1);
        }
    }
    // Must follow the pictures above, from which both separators are taken: "dd.mm.yy" gives ".",
    // and the default "mm/dd/yy" gives "/".
    s.DateSeparator = SeparatorOf(s.ShortDateFormat, "dmy", "/");
    s.TimeSeparator = SeparatorOf(s.LongTimeFormat, "hnsz", ":");
    s.CollationLocale = bare;
    return s;
}

std::string LocaleNameOf(const std::string& language, const std::string& country) {
    std::string lang = text::LowerCase(text::Trim(language));
    if (lang == "dd") lang = "de";
    // A country without a language names no locale; the empty answer leads to the plain defaults.
    if (lang.empty()) return {};
    const std::string land = text::UpperCase(text::Trim(country));
    return land.empty() ? lang : lang + "_" + land;
}

TFormatSettings ProcessLocaleFormatSettings() {
    // The time category supplies the whole set first, and the lines below overwrite what belongs
    // to other categories. With LC_TIME "de_CH" and LC_NUMERIC "en_US", dates are Swiss while
    // numbers group with ",".
    TFormatSettings s = LocaleFormatSettings(EnvLocaleName("LC_TIME"));
    const TFormatSettings numeric = LocaleFormatSettings(EnvLocaleName("LC_NUMERIC"));
    s.DecimalSeparator = numeric.DecimalSeparator;
    s.ThousandSeparator = numeric.ThousandSeparator;
    s.CurrencyDecimals = LocaleFormatSettings(EnvLocaleName("LC_MONETARY")).CurrencyDecimals;
    // Replaces the name LocaleFormatSettings took from the time category, so sorting follows
    // LC_COLLATE.
    s.CollationLocale = BareLocaleName(EnvLocaleName("LC_COLLATE"));
    return s;
}

// Reads neither ICU nor the environment, so the result is the same on every machine.
TFormatSettings SwissGermanFormatSettings() {
    TFormatSettings s;
    s.DecimalSeparator = ".";
    s.ThousandSeparator = "'";
    s.CurrencyDecimals = 2;
    s.DateSeparator = ".";
    s.TimeSeparator = ":";
    s.ShortDateFormat = "dd.mm.yyyy";
    s.LongTimeFormat = "hh:nn:ss";
    s.CollationLocale = "de_CH";
    s.ShortMonthNames = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
    s.LongMonthNames = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                        "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    return s;
}

// The reference is to the shared settings, so a caller that needs them unchanged across a
// SetFormatSettings must copy them.
const TFormatSettings& FormatSettings() {
    State& st = GetState();
    if (!st.loaded) LoadFormatSettingsFromProcessLocale();
    return st.settings;
}

void SetFormatSettings(const TFormatSettings& settings) {
    State& st = GetState();
    st.settings = settings;
    // Keeps a later FormatSettings call from loading the process locale over these settings.
    st.loaded = true;
    // Counts each call, even one with equal settings; callers should compare the number for
    // difference, not for order.
    ++st.generation;
}

void LoadFormatSettingsFromProcessLocale() { SetFormatSettings(ProcessLocaleFormatSettings()); }

// Does not load the settings: the number is 0 until the first load or set, so a cache that notes
// it earlier sees a change at the first FormatSettings call.
unsigned FormatSettingsGeneration() { return GetState().generation; }

}  // namespace kalmor
