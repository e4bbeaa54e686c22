// The lines of a notification reply, each split into its fields.
#include <string>

#include "FuzzSpace.h"
#include "app/Notif.h"

using namespace kalmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)ParseNotifLines(fuzz::Text(data, size));
    return 0;
}
