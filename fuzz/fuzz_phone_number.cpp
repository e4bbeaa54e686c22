// A phone number as a telephony line or a script reports it, normalised
// into country code and national number and written again.
#include <string>

#include "FuzzSpace.h"
#include "app/dmTapi.h"

using namespace kalmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz::Text(data, size);
    const TNumberRec number = NormalizeNumber(text, "41");
    // Nothing is added but the country code.
    if (number.CountryCode.size() + number.Number.size() > text.size() + 2) __builtin_trap();
    return 0;
}
