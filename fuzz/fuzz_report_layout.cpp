// Designable report layout texts: the input read as a layout; a layout that
// reads is written, read and written again, and both texts must be equal.
#include <cstdlib>
#include <string>

#include "FuzzSpace.h"
#include "reports/engine/LayoutText.h"

using namespace kalmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz::Text(data, size);
    (void)IsLayoutText(text);
    try {
        const std::unique_ptr<TReportLayout> layout = ReadLayoutText(text);
        const std::string written = WriteLayoutText(*layout);
        if (WriteLayoutText(*ReadLayoutText(written)) != written) std::abort();
    } catch (const ELayoutTextError&) {
    }
    return 0;
}
