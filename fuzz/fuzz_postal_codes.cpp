// Postal-code files: the text part of the import (encoding, header, rows).
// Every entry read keeps to the line it came from.
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzSpace.h"
#include "dbsetup/PlzImporter.h"
#include "foundation/xonErrors.h"

using namespace kalmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<TPlzFileEntry> entries;
    try {
        if (!ReadPlzEntries(fuzz::Text(data, size), entries)) return 0;
    } catch (const ExonBusinessRuleError&) {
        return 0;
    }
    size_t last = 1;
    for (const TPlzFileEntry& entry : entries) {
        if (entry.Line <= last || entry.Line > size + 1) std::abort();
        last = entry.Line;
    }
    return 0;
}
