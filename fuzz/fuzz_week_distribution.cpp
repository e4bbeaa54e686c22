// Weekly distributions: the text is read by every reader (items, sum, total,
// the days and the average of a period) and written again. The first four
// bytes are the first day of a period, two more its length in days, eight
// more a week total (scaled), one a flag; the rest is the text. Every text
// reads to exact minutes or is refused with the conversion error; the days
// of a whole week are the sum of its seven items; what MakeWeekDistribution
// writes reads back to the same total.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "business/worktime/Arbeitszeiten.h"
#include "foundation/CurrencyMath.h"
#include "platform/LocaleText.h"
#include "platform/RuntimeErrors.h"

using namespace kalmor;

namespace {

constexpr int64_t kMaxScaled = int64_t{INT32_MAX} * 10000;

void Check(const std::string& text, int32_t first, int32_t length) {
    Currency sum;
    try {
        sum = WeekDistributionSum(text);
    } catch (const EConvertError&) {
        // Refused: by every reader.
        try {
            WeekDistributionDays(text, first + 6.0, first);
        } catch (const EConvertError&) {
            return;
        }
        __builtin_trap();
    }
    const std::vector<Currency> items = WeekDistributionItems(text);
    __int128 all = 0, week = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        all += items[i].Scaled;
        if (i < 7) week += items[i].Scaled;
    }
    if (all != sum.Scaled || sum.Scaled > kMaxScaled || sum.Scaled < -kMaxScaled) __builtin_trap();
    if (WeekDistributionTotal(text) != curr::detail::DivHalfEven(sum.Scaled, 10000)) __builtin_trap();
    if (WeekDistributionDays(text, first + 6.0, first).Scaled != week) __builtin_trap();
    if (WeekDistributionSum(MakeWeekDistribution(false, sum)).Scaled != sum.Scaled) __builtin_trap();
    try {
        WeekDistributionDays(text, static_cast<double>(first) + length, first);
    } catch (const EIntOverflow&) {  // beyond the range of amounts
    }
    WeekDistributionAverage(text, static_cast<double>(first) + length, first);
}

void Write(bool asIntegers, int64_t scaled) {
    const Currency total = Currency::FromScaled(scaled);
    std::string text;
    try {
        text = MakeWeekDistribution(asIntegers, total);
    } catch (const EConvertError&) {
        if (scaled <= kMaxScaled && scaled >= -kMaxScaled) __builtin_trap();  // refused though it fits
        return;
    }
    if (!asIntegers && WeekDistributionSum(text).Scaled != scaled) __builtin_trap();
    if (asIntegers) WeekDistributionTotal(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 15) return 0;
    int32_t first = 0;
    uint16_t length = 0;
    int64_t scaled = 0;
    std::memcpy(&first, data, sizeof first);
    std::memcpy(&length, data + 4, sizeof length);
    std::memcpy(&scaled, data + 6, sizeof scaled);
    const bool asIntegers = (data[14] & 1) != 0;
    const std::string text(reinterpret_cast<const char*>(data + 15), size - 15);
    // Days of the calendar the program knows (years 1 to 9999).
    first = first % 2958466;
    Check(text, first, length);
    Write(asIntegers, scaled);
    return 0;
}
