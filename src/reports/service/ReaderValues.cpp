/*
 * Reads amounts and counts from business object members under the reader's read check. Each read
 * finds the member by name and passes it with the check's outcome to AmountUnder or CountUnder;
 * ReadSum adds such reads into one checked amount.
 */
#include "reports/service/ReaderValues.h"

#include "kern/KernElement.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/xonAttributes.h"
#include "reports/engine/BandEngine.h"

namespace kalmor {

bool ReaderMayRead(TKernElement* element) { return LabelMayRead(element); }

namespace {

TKernMember* MemberOf(TKernObject* object, const std::string& member) {
    // A null object gives a null member, so callers treat it like a missing one.
    return object ? object->FindMemberByName(member) : nullptr;
}

}  // namespace

TCheckedAmount ReadAmount(TKernObject* object, const std::string& member) {
    TKernMember* m = MemberOf(object, member);
    return AmountUnder(m, ReaderMayRead(m));
}

TCheckedCount ReadCount(TKernObject* object, const std::string& member) {
    TKernMember* m = MemberOf(object, member);
    return CountUnder(m, ReaderMayRead(m));
}

TCheckedAmount ReadSum(const std::vector<TKernObject*>& entries, const std::string& member) {
    TCheckedAmount sum;
    for (TKernObject* entry : entries) sum.Add(ReadAmount(entry, member));
    return sum;
}

TKernDirectElement* ReadElement(TKernDirectElement* on, const std::string& expression) {
    TKernDirectElement* value = on ? on->EvaluateExpressionAsDirectElement(expression) : nullptr;
    return value && ReaderMayRead(value) ? value : nullptr;
}

bool MayReadAt(TKernDirectElement* on, const std::string& expression) {
    TKernDirectElement* value = on ? on->EvaluateExpressionAsDirectElement(expression) : nullptr;
    // Reaching nothing counts as readable here, while ReadElement returns nullptr both for nothing
    // and for a refused value. Callers need both functions to tell the two cases apart.
    return !value || ReaderMayRead(value);
}

void HoldChecked(TKernIndirectElement* result, const TCheckedAmount& value) {
    auto* owned = new TxonCurrency(nullptr);
    SetChecked(owned, value);
    result->SetOwnedValue(owned);
}

}  // namespace kalmor
