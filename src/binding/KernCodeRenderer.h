#pragma once
// The integer renderer of choice lists: a value set's member by its code, a
// number as the integer renderer has it. A value set may be changed when the
// member may be, and the code written must be one of its values (the value
// set refuses others as it does for any caller).
#include "binding/KernStringPack.h"

namespace kalmor {

class TKernAsCodeRenderer : public TKernAsIntegerRenderer {
    KERN_CLASS(TKernAsCodeRenderer, TKernAsIntegerRenderer)
public:
    bool DefaultMayModify(TKernElement* element, int32_t representation, const std::string& expression,
                          TKernSubscriber* subscriber) override;
    int32_t DefaultGetAsIntegerAndSubscribe(TKernElement* element, int32_t representation,
                                            const std::string& expression, TKernSubscriber* subscriber) override;
    void DefaultSetAsInteger(TKernElement* element, int32_t value, int32_t representation,
                             const std::string& expression) override;
};

// The one instance.
TKernAsCodeRenderer* DefaultCodeRenderer();

}  // namespace kalmor
