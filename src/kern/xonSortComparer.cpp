#include "kern/xonSortComparer.h"

#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "kern/KernMember.h"
#include "platform/LocaleCompare.h"

namespace kalmor {

namespace {

// The value of the expression on the element (kept alive by the holder), or
// nullptr when it is missing.
TKernElement* ValueOf(TKernElement* element, const std::string& expression, TKernIndirectElement& holder) {
    TKernElement* value = element;
    if (!expression.empty()) {
        element->EvaluateExpression(expression, &holder);
        value = holder.GetHeldValue();
    }
    if (auto* attribute = dynamic_cast<TKernAttribute*>(value); attribute && attribute->IsNull()) return nullptr;
    return value;
}

bool ComparesAsText(TKernElement* value) {
    return !dynamic_cast<TKernAttribute*>(value) || dynamic_cast<TBAString*>(value);
}

std::string TextOf(TKernElement* value) {
    auto* direct = dynamic_cast<TKernDirectElement*>(value);
    return direct ? direct->GetStringRepresentation(1) : std::string();
}

int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

TxonSortComparer::TxonSortComparer(std::vector<std::string> expressions, bool descending)
    : expressions_(std::move(expressions)), descending_(descending) {
    if (expressions_.empty()) expressions_.emplace_back();
}

int TxonSortComparer::Compare(TKernElement* a, TKernElement* b) {
    for (const std::string& expression : expressions_) {
        TKernIndirectElement holderA, holderB;
        TKernElement* va = ValueOf(a, expression, holderA);
        TKernElement* vb = ValueOf(b, expression, holderB);
        int result;
        if (!va || !vb)
            result = (va != nullptr) - (vb != nullptr);
        else if (ComparesAsText(va) || ComparesAsText(vb))
            result = Sign(LocaleCompare(TextOf(va), TextOf(vb), LocaleCompareStrength::IgnoreCaseAndAccents));
        else
            result = Sign(static_cast<TKernDirectElement*>(va)->CompareTo(vb));
        if (result != 0) return descending_ ? -result : result;
    }
    return 0;
}

}  // namespace kalmor
