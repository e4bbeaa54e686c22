// An answer line of the desktop program's automation interface as
// kalmor-file reads it: the result of its request, or the error it raises,
// and the typed values taken apart.
#include <exception>
#include <string>

#include "FuzzSpace.h"
#include "programs/file/AutomationClient.h"

using namespace kalmor;
using namespace kalmor::filing;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = fuzz::Text(data, size);
    try {
        const Json result = AnswerResult(text, 1);
        const Json value = result.is_object() && result.contains("value") ? result["value"] : result;
        (void)TRemote::TextOf(value);
        (void)TRemote::BoolOf(value);
        (void)TRemote::IntegerOf(value);
        (void)TRemote::KindOf(value);
        if (TRemote::HandleOf(value) < 0 && TRemote::KindOf(value) != "dispatch") __builtin_trap();
    } catch (const std::exception&) {
        // refused with a message: fine
    }
    return 0;
}
