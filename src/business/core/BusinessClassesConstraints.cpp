// Validity rules of users: an expression that must hold for every entry of
// the named classes, with the message to show when it does not.
#include <vector>

#include "business/BusinessClasses.h"
#include "business/core/BusinessClassesRoot.h"
#include "foundation/TranslationManager.h"
#include "kern/KernList.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"
#include "kern/KernValueSet.h"
#include "kern/xonAttributes.h"

namespace kalmor {

// Rules are tried in the order of the class's object list, and the first broken one ends the
// check, so a call adds at most one message; texts already in the list stay. Without an entry
// nothing is checked and the result is true.
bool TQorConstraint::CheckConstraints(TUserEintrag* obj, std::vector<std::string>& messages,
                                      TKernSubscriber* subscriber, bool resubscribe) {
    if (!obj) return true;
    TKernClass* constraints = obj->GetKernSystem()->GetClassByExpressionName("QorConstraint");
    const int count = constraints->Count();
    // The guard keeps an empty class from asking for the range 0 to -1.
    if (count > 0) constraints->EnsureRange(0, count - 1);
    TKernSubscriber* sub = resubscribe ? subscriber : nullptr;
    if (sub) constraints->AddSubscription(sub, KernEventSet({EventItemAdded, EventItemRemoved}), RequestResubscribe);
    TKernClassRTInfo* cls = obj->GetKernClassRTInfo();
    for (int i = 0; i < constraints->Count(); ++i) {
        auto* rule = static_cast<TQorConstraint*>(constraints->GetKernObject(i));
        if (!rule) continue;
        // Followed before the test below, so that a rule skipped now is looked at again once it is
        // switched on or its class changes.
        if (sub) {
            rule->aktivMember()->DefaultSubscribe(sub, RequestResubscribe);
            rule->KlasseMember()->DefaultSubscribe(sub, RequestResubscribe);
        }
        if (!rule->aktivMember()->GetAsBoolean() || !rule->KlasseMember()->Accepts(cls)) continue;
        if (sub) rule->ExpressionMember()->DefaultSubscribe(sub, RequestResubscribe);
        const std::string expression = rule->ExpressionMember()->GetStringRepresentation(1);
        if (expression.empty()) continue;
        TKernIndirectElement result;
        obj->EvaluateAndSubscribeToExpression(expression, subscriber, &result, resubscribe);
        // Only a boolean result that is set and false breaks the rule; a null or a value of
        // another kind counts as fulfilled.
        auto* verdict = dynamic_cast<TBABoolean*>(result.GetValue());
        if (verdict && !verdict->IsNull() && !verdict->GetAsBoolean()) {
            // A new message text leaves the verdict as it is, hence the weaker request than for
            // the members that decide it.
            if (sub) rule->FehlermeldungMember()->DefaultSubscribe(sub, RequestReevaluate);
            messages.push_back(rule->FehlermeldungMember()->GetStringRepresentation(1));
            return false;
        }
    }
    return true;
}

void TQorConstraint::InitializeNew() {
    TUserEintrag::InitializeNew();
    // Lives to the end of the method, so the default below is set as a starting value, not as a
    // change.
    TMemberChangedSuppression initialValue;
    aktivMember()->SetAsBoolean(true);
}

std::string TQorConstraint::GetStringRepresentation(int32_t) {
    return Translate(KlasseMember()->GetStringRepresentation(1)) + ": " + Translate(FehlermeldungMember()->GetStringRepresentation(1));
}

void TQorConstraint::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t) {
    if (!subscriber) return;
    // Both members the display text is built from are followed; the requested event passed in is
    // ignored.
    KlasseMember()->DefaultSubscribe(subscriber, RequestReevaluate);
    FehlermeldungMember()->DefaultSubscribe(subscriber, RequestReevaluate);
}

bool TQorConstraint::DoCheckCreate(TQorSession*, TKernSubscriber*, bool&) { return false; }

int32_t TQorConstraint::GetClassIconIndex() { return 44; }

}  // namespace kalmor
