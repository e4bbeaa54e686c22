/*
 * Orders two elements by evaluating the sort expressions on both, one after the other, until a
 * pair of values differs. Each value is first reduced to present or missing, then compared as text
 * or by its own comparison, and the sign is turned for descending order. The expression list is
 * kept non-empty by the constructors and setters, which the access to its first entry depends on.
 * Changes are announced through the publisher, so subscribers placed by Subscribe know to sort
 * again.
 */
#include "kern/xonSortComparer.h"

#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "kern/KernMember.h"
#include "kern/KernSubscription.h"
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

// One text side is enough for Compare to use text for both.
bool ComparesAsText(TKernElement* value) {
    return !dynamic_cast<TKernAttribute*>(value) || dynamic_cast<TBAString*>(value);
}

std::string TextOf(TKernElement* value) {
    auto* direct = dynamic_cast<TKernDirectElement*>(value);
    return direct ? direct->GetStringRepresentation(1) : std::string();
}

// Reduces a result to -1, 0 or 1, so that negating it for descending order cannot overflow.
int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

TxonSortComparer::TxonSortComparer() : expressions_(1) {}

TxonSortComparer::TxonSortComparer(std::vector<std::string> expressions, bool descending)
    : expressions_(std::move(expressions)), order_(descending ? coDescending : coAscending) {
    if (expressions_.empty()) expressions_.emplace_back();
}

void TxonSortComparer::SetExpressions(std::vector<std::string> expressions) {
    if (expressions.empty()) expressions.emplace_back();
    expressions_ = std::move(expressions);
    Changed();
}

void TxonSortComparer::SetExpression(const std::string& expression) {
    // Replaces the first sort key and keeps the further ones.
    expressions_.front() = expression;
    Changed();
}

void TxonSortComparer::SetOrder(TxonSortOrder order) {
    if (order == order_) return;
    order_ = order;
    Changed();
}

void TxonSortComparer::Changed() { GetPublisher()->SendEvent(this, EventValueChanged); }

int TxonSortComparer::Compare(TKernElement* a, TKernElement* b) {
    if (!a || !b || a == b) return 0;
    // The pinned element stays last whatever the order.
    if (TKernElement* pinned = GetPinnedElement()) {
        if (a == pinned) return 1;
        if (b == pinned) return -1;
    }
    for (const std::string& expression : expressions_) {
        // The holders live for one round of the loop, as long as va and vb are used.
        TKernIndirectElement holderA, holderB;
        TKernElement* va = ValueOf(a, expression, holderA);
        TKernElement* vb = ValueOf(b, expression, holderB);
        int result;
        // Missing against present gives 0 - 1 = -1; two missing values give 0 and leave the
        // decision to the next expression.
        if (!va || !vb)
            result = (va != nullptr) - (vb != nullptr);
        else if (ComparesAsText(va) || ComparesAsText(vb))
            result = Sign(LocaleCompare(TextOf(va), TextOf(vb), LocaleCompareStrength::IgnoreCaseAndAccents));
        else
            result = Sign(static_cast<TKernDirectElement*>(va)->CompareTo(vb));
        if (result != 0) return order_ == coDescending ? -result : result;
    }
    return 0;
}

int TxonSortComparer::Compare(TKernDirectElement* item1, TKernDirectElement* item2) {
    // The casts select the overload above; without them this method would call itself endlessly.
    return Compare(static_cast<TKernElement*>(item1), static_cast<TKernElement*>(item2));
}

void TxonSortComparer::Subscribe(TKernElement* element, TKernSubscriber* subscriber) {
    TKernComparer::Subscribe(element, subscriber);
    if (!element || !subscriber) return;
    for (const std::string& expression : expressions_) {
        // An empty expression stands for the element itself, so there is no path to subscribe to.
        if (expression.empty()) continue;
        element->SubscribeToExpression(expression, subscriber, false);
    }
    GetPublisher()->AddEventSubscription(subscriber, EventValueChanged, RequestResubscribe);
}

}  // namespace kalmor
