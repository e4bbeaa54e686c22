/*
 * Turns the number at the front of an error message into the error's position, so that the message
 * text alone is enough to place the error in its expression.
 */
#include "ocl/KernOclError.h"

#include <charconv>

namespace kalmor {

int32_t OclPositionFromMessage(const std::string& message) {
    const size_t colon = message.find(':');
    if (colon == std::string::npos || colon == 0) return 0;
    int32_t value = 0;
    const char* first = message.data();
    const char* last = first + colon;
    if (*first == '+') ++first;  // a leading plus sign converts as well
    const auto [end, ec] = std::from_chars(first, last, value);
    // The number must fill the whole text before the colon: "12:x" gives 12, while "12a:x" and a
    // number too large for 32 bits give 0.
    if (ec != std::errc() || end != last) return 0;
    return value;
}

void OclComputePosition(EKernOCLAbort& error) {
    if (error.PositionKnown) return;
    error.Position = OclPositionFromMessage(error.Message());
    error.PositionKnown = true;
}

void OclComputePosition(EKernOCLError& error) {
    if (error.PositionKnown) return;
    error.Position = OclPositionFromMessage(error.Message());
    error.PositionKnown = true;
}

}  // namespace kalmor
