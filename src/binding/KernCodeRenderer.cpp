/*
 * Presents a value set as the integer code of its current member. Each operation first evaluates
 * the expression and tests whether it ends in a value set; if not, the call falls through to the
 * integer renderer. Reading evaluates the shown value and passes the subscriber along, while
 * writing and the permission check work on the target.
 */
#include "binding/KernCodeRenderer.h"

#include <memory>

#include "base/ProcessValue.h"
#include "kern/KernValueSet.h"

namespace kalmor {

namespace {

constinit ProcessValue<std::unique_ptr<TKernAsCodeRenderer>> codeRenderer{
    "binding.CodeRenderer", [] { return std::make_unique<TKernAsCodeRenderer>(); }};

}  // namespace

bool TKernAsCodeRenderer::DefaultMayModify(TKernElement* element, int32_t representation,
                                           const std::string& expression, TKernSubscriber* subscriber) {
    if (auto* set = dynamic_cast<TBAValueSet*>(EvaluateTarget(element, expression))) return set->CanModify(subscriber);
    return TKernAsIntegerRenderer::DefaultMayModify(element, representation, expression, subscriber);
}

int32_t TKernAsCodeRenderer::DefaultGetAsIntegerAndSubscribe(TKernElement* element, int32_t representation,
                                                             const std::string& expression,
                                                             TKernSubscriber* subscriber) {
    if (!element) return 0;
    TKernIndirectElement result;
    EvaluateShown(element, expression, subscriber, &result);
    // A set that is null reads as -1, one with a value as its code; a missing element has already
    // read as 0 above.
    if (auto* set = dynamic_cast<TBAValueSet*>(result.GetValue())) return set->IsNull() ? -1 : set->GetValueCode();
    // EvaluateShown has already received the subscriber, so the fallback gets nullptr and does not
    // subscribe a second time.
    return TKernAsIntegerRenderer::DefaultGetAsIntegerAndSubscribe(element, representation, expression, nullptr);
}

void TKernAsCodeRenderer::DefaultSetAsInteger(TKernElement* element, int32_t value, int32_t representation,
                                              const std::string& expression) {
    if (auto* set = dynamic_cast<TBAValueSet*>(EvaluateTarget(element, expression))) {
        set->SetByInteger(value);
        return;
    }
    TKernAsIntegerRenderer::DefaultSetAsInteger(element, value, representation, expression);
}

TKernAsCodeRenderer* DefaultCodeRenderer() { return codeRenderer->get(); }

}  // namespace kalmor
