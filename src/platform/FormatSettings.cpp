#include "platform/FormatSettings.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <climits>
#include <cstdlib>

#include "base/ProcessValue.h"
#include "base/Text.h"

namespace kalmor {

namespace {

struct State {
    bool loaded = false;
    TFormatSettings settings;
    unsigned generation = 0;
};

// The reset returns to the process locale.
constinit ProcessValue<State> state{"platform.FormatSettings", [](State&) { LoadFormatSettingsFromProcessLocale(); }};

State& GetState() { return *state; }

std::string EnvLocaleName(const char* category) {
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
    if (name == "C" || name == "POSIX") return "";
    return name;
}

// The first character of a picture that is not a format letter.
std::string SeparatorOf(const std::string& picture, const std::string& letters, const std::string& fallback) {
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
    size_t pos = lower.find("yy");
    if (pos == std::string::npos) return format;
    std::string result = format;
    result.replace(pos, 2, "yyyy");
    return result;
}

std::string TFormatSettings::DateFormat() const { return WidenYearInDateFormat(ShortDateFormat); }

std::string DateFormatFromStrftime(const std::string& picture) {
    std::string out;
    for (size_t i = 0; i < picture.size(); ++i) {
        char c = picture[i];
        if (c != '%' || i + 1 >= picture.size()) {
            out += c;
            continue;
        }
        char f = picture[++i];
        if (f == 'E' || f == 'O' || f == '-' || f == '_' || f == '0') {
            if (i + 1 >= picture.size()) break;
            f = picture[++i];
        }
        switch (f) {
        case 'd': out += "dd"; break;
        case 'e': out += "d"; break;
        case 'm': out += "mm"; break;
        case 'y': out += "yy"; break;
        case 'Y': out += "yyyy"; break;
        case 'H': out += "hh"; break;
        case 'I': out += "hh"; break;
        case 'k': out += "h"; break;
        case 'l': out += "h"; break;
        case 'M': out += "nn"; break;
        case 'S': out += "ss"; break;
        case 'D': out += "mm/dd/yy"; break;
        case 'F': out += "yyyy-mm-dd"; break;
        case 'T': out += "hh:nn:ss"; break;
        case 'R': out += "hh:nn"; break;
        case 'p': case 'P': out += "ampm"; break;
        case '%': out += '%'; break;
        default: break;
        }
    }
    return out;
}

TFormatSettings ProcessLocaleFormatSettings() {
    TFormatSettings s;
    locale_t numeric = newlocale(LC_NUMERIC_MASK, EnvLocaleName("LC_NUMERIC").c_str(), static_cast<locale_t>(0));
    if (!numeric) numeric = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    if (numeric) {
        const char* dp = nl_langinfo_l(RADIXCHAR, numeric);
        if (dp && *dp) s.DecimalSeparator = dp;
        const char* ts = nl_langinfo_l(THOUSEP, numeric);
        s.ThousandSeparator = ts ? ts : "";
        freelocale(numeric);
    }
    locale_t monetary = newlocale(LC_MONETARY_MASK, EnvLocaleName("LC_MONETARY").c_str(), static_cast<locale_t>(0));
    if (monetary) {
        const char* fd = nl_langinfo_l(__FRAC_DIGITS, monetary);
        if (fd) {
            int digits = static_cast<unsigned char>(*fd);
            if (digits >= 0 && digits <= 4) s.CurrencyDecimals = digits;
        }
        freelocale(monetary);
    }
    locale_t timeLocale = newlocale(LC_TIME_MASK, EnvLocaleName("LC_TIME").c_str(), static_cast<locale_t>(0));
    if (!timeLocale) timeLocale = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    if (timeLocale) {
        const char* df = nl_langinfo_l(D_FMT, timeLocale);
        if (df && *df) s.ShortDateFormat = DateFormatFromStrftime(df);
        const char* tf = nl_langinfo_l(T_FMT, timeLocale);
        if (tf && *tf) s.LongTimeFormat = DateFormatFromStrftime(tf);
        const char* am = nl_langinfo_l(AM_STR, timeLocale);
        const char* pm = nl_langinfo_l(PM_STR, timeLocale);
        for (int m = 0; m < 12; ++m) {
            const char* shortName = nl_langinfo_l(static_cast<nl_item>(ABMON_1 + m), timeLocale);
            const char* longName = nl_langinfo_l(static_cast<nl_item>(MON_1 + m), timeLocale);
            if (shortName && *shortName) s.ShortMonthNames[static_cast<size_t>(m)] = shortName;
            if (longName && *longName) s.LongMonthNames[static_cast<size_t>(m)] = longName;
        }
        if (s.LongTimeFormat.find("ampm") != std::string::npos) {
            s.TimeAMString = am ? am : "";
            s.TimePMString = pm ? pm : "";
        }
        freelocale(timeLocale);
    }
    s.DateSeparator = SeparatorOf(s.ShortDateFormat, "dmy", "/");
    s.TimeSeparator = SeparatorOf(s.LongTimeFormat, "hnsz", ":");
    s.CollationLocale = BareLocaleName(EnvLocaleName("LC_COLLATE"));
    return s;
}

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

const TFormatSettings& FormatSettings() {
    State& st = GetState();
    if (!st.loaded) LoadFormatSettingsFromProcessLocale();
    return st.settings;
}

void SetFormatSettings(const TFormatSettings& settings) {
    State& st = GetState();
    st.settings = settings;
    st.loaded = true;
    ++st.generation;
}

void LoadFormatSettingsFromProcessLocale() { SetFormatSettings(ProcessLocaleFormatSettings()); }

unsigned FormatSettingsGeneration() { return GetState().generation; }

}  // namespace kalmor
