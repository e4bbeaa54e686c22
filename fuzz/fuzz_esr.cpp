// ESR texts: the input's first eight bytes are an amount (scaled currency
// value) and two bytes a first-part length; the rest holds participant
// number, customer number and the reference parts, separated by line breaks.
// A participant number that is read has one to six digits.
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSpace.h"
#include "foundation/VESRUtils.h"

using namespace kalmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 11) return 0;
    int64_t scaled = 0;
    std::memcpy(&scaled, data, sizeof scaled);
    const int firstLength = static_cast<int8_t>(data[8]) * 256 + data[9];
    const uint8_t flags = data[10];
    std::vector<std::string> parts = fuzz::Lines(fuzz::Text(data + 11, size - 11));
    parts.resize(4);
    try {
        std::string check, number, prefix;
        // A participant number has one to six digits.
        if (ParseParticipantNumber(parts[0], check, number, prefix) && (number.empty() || number.size() > 6))
            __builtin_trap();
        Modulo10Recursive(parts[2]);
    } catch (const std::exception&) {
    }
    try {
        std::string reference = BuildEsrReference(parts[1], parts[2], parts[3], firstLength, (flags & 1) != 0,
                                                  (flags & 2) != 0, (flags & 4) != 0);
        BuildCodingLine(parts[2], reference, parts[0], Currency::FromScaled(scaled), (flags & 8) != 0);
    } catch (const std::exception&) {
    }
    return 0;
}
