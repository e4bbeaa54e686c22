// Attribute value texts: the first byte chooses an attribute of the object
// with every value type and the representation (1, 2 or the storage text
// -1); the rest is set as text, then read back, compared and copied.
#include <memory>
#include <string>

#include "FuzzSpace.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"

using namespace kalmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzSpace& space = fuzz::Space();
    if (size == 0) return 0;
    TKernObject* werte = space.Werte;
    const int32_t count = werte->GetKernMemberCount();
    if (count == 0) return 0;
    auto* member = werte->GetKernMembers(data[0] % count);
    const int representations[] = {1, 2, -1};
    const int representation = representations[(data[0] / count) % 3];
    const std::string text = fuzz::Text(data + 1, size - 1);
    try {
        member->SetStringRepresentation(representation, text);
        member->GetStringRepresentation(1);
        member->GetStringRepresentation(representation);
        std::unique_ptr<TKernElement> copy(member->CreateCopy());
        member->CompareTo(copy.get());
    } catch (const std::exception&) {
    }
    return 0;
}
