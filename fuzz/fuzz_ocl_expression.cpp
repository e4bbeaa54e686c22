// Expression texts: parsed, checked and evaluated twice (the second time from
// the parse cache), without a context object or on a person, by a facade of
// its own per input. The first byte chooses the context.
#include "FuzzSpace.h"
#include "kern/KernObject.h"
#include "ocl/KernOcl.h"

using namespace kalmor;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::FuzzSpace& space = fuzz::Space();
    if (size == 0) return 0;
    TKernElement* contexts[] = {nullptr, space.Anna, space.Boss};
    TKernElement* context = contexts[data[0] % 3];
    const std::string expression = fuzz::Text(data + 1, size - 1);
    TKernOcl ocl;
    for (int round = 0; round < 2; ++round) {
        try {
            TKernIndirectElement result;
            ocl.Evaluate(expression, context, nullptr, false, &result);
        } catch (const std::exception&) {
            // Every refusal is an exception; only crashes, undefined
            // behaviour, leaks and hangs are faults here.
        }
    }
    return 0;
}
