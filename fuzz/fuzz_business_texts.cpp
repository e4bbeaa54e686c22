// The text readers of the business helpers: minutes in every display mode
// with and without a rounding unit, clock times, colour names, kinds of
// communication means and database version texts, under three locale
// settings. The first byte chooses the reader, the second the setting and
// the rounding unit; the rest is the text. Minutes read back from their own
// text give the same number, and a rounding unit gives one of its multiples.
#include <cstdint>
#include <string>

#include "base/Exception.h"
#include "business/common/AmountsAndTimes.h"
#include "business/common/OrderIndexesAndTexts.h"
#include "business/common/SystemDatabase.h"
#include "platform/FormatSettings.h"

using namespace kalmor;

namespace {

TFormatSettings Setting(int which) {
    TFormatSettings fs = SwissGermanFormatSettings();
    if (which == 1) {  // decimal comma, thousands point
        fs.DecimalSeparator = ",";
        fs.ThousandSeparator = ".";
    } else if (which == 2) {  // the time separator is the decimal separator
        fs.TimeSeparator = ".";
    }
    return fs;
}

void Minutes(const std::string& text, int32_t mode, int32_t displayMode, int32_t roundUnit) {
    const int32_t minutes = StrToMinutes(text, mode, displayMode, roundUnit);
    if (roundUnit > 0 && minutes % roundUnit != 0) __builtin_trap();
    const int32_t shown = mode == 1 ? displayMode + 2 : mode;
    if (roundUnit < 0 && shown >= 2 && shown <= 4 &&
        StrToMinutes(FormatMinutes(shown, minutes), shown, displayMode, roundUnit) != minutes)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    static const int32_t units[] = {-1, 1, 5, 15, 60, 7, 1440, 2147483647};
    SetFormatSettings(Setting(data[1] % 3));
    const int32_t unit = units[(data[1] / 3) % 8];
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    try {
        switch (data[0] % 8) {
            case 0: Minutes(text, 2, 0, unit); break;
            case 1: Minutes(text, 3, 0, unit); break;
            case 2: Minutes(text, 4, 0, unit); break;
            case 3: Minutes(text, 1, (data[0] / 8) % 3, unit); break;
            case 4: Minutes(text, 5 + data[0] / 8, 0, unit); break;  // any other mode reads minutes
            case 5: ClockTextToTime(text); break;
            case 6:
                if (IsValidColorText(text)) StrToColorSafe(text);
                KommMittelKindName(text);
                break;
            case 7: MapDbVersionText(text); break;
        }
    } catch (const Exception&) {
    }
    return 0;
}
