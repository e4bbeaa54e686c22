// The "Items" value of a shortcut list in a form stream: a value that reads
// is written again and that reads to the same bytes;
// one that does not read raises and leaves the items as they were.
#include <cstdlib>
#include <string>

#include "FuzzSpace.h"
#include "base/Exception.h"
#include "binding/ShortcutList.h"

using namespace kalmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes = fuzz::Text(data, size);
    TShortcutList list;
    list.Items().Add()->SetCaption("Kunden");
    const std::string before = list.Items().Write();
    try {
        list.Items().Read(bytes);
    } catch (const Exception&) {
        if (list.Items().Write() != before) std::abort();
        return 0;
    }
    const std::string written = list.Items().Write();
    TShortcutList again;
    again.Items().Read(written.empty() ? before : written);
    if (!written.empty() && again.Items().Write() != written) std::abort();
    return 0;
}
