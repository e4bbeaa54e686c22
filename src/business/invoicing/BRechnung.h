#pragma once
// What the bodies of invoices, their amounts and their total rows share.
#include <string>

#include "base/Variant.h"
#include "business/BusinessClasses.h"
#include "business/common/ObjectValues.h"
#include "business/core/BusinessClassSupport.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"

namespace kalmor::rechnung {

using ::kalmor::IsTrue;

// An amount member; null counts as 0.
inline Currency AmountOf(TBACurrency* member) { return member->IsNull() ? Currency{} : member->GetAsCurrency(); }

// Members read for a derivation, subscribing the subscriber (re-evaluate)
// where there is one; null reads as 0, an empty text or false.
inline Currency Read(TBACurrency* m, TKernSubscriber* s) {
    Subscribe(m, s, RequestReevaluate);
    return AmountOf(m);
}
inline int32_t ReadInt(TBAInteger* m, TKernSubscriber* s) {
    Subscribe(m, s, RequestReevaluate);
    return m->IsNull() ? 0 : m->GetAsInteger();
}
inline std::string ReadText(TBAString* m, TKernSubscriber* s) {
    Subscribe(m, s, RequestReevaluate);
    return m->IsNull() ? std::string() : m->GetAsString();
}
// A flag that decides what is read next (re-subscribe).
inline bool ReadFlag(TBABoolean* m, TKernSubscriber* s) {
    Subscribe(m, s, RequestResubscribe);
    return IsTrue(m);
}
// A list whose additions and removals change what is read.
inline void WatchList(TKernObjectList* list, TKernSubscriber* s) {
    if (s) list->AddSubscription(s, KernEventSet({EventItemAdded, EventItemRemoved}), RequestResubscribe);
}

// Whether the invoice is billed (its `Verrechnet`), subscribing to that.
bool IsBilled(TRechnung* invoice, TKernSubscriber* s = nullptr);

// The amount rounded to the invoice's currency (the lead currency's step
// without one), subscribing to the currency and its step.
Currency Rounded(TRechnung* invoice, Currency amount, TKernSubscriber* s = nullptr);

// The invoice's project, subscribing to the link.
TProjekt* ProjektOf(TRechnung* invoice, TKernSubscriber* s = nullptr);

// The sum of the amount member of that name over the list (over the link
// objects of a list with a link class with viaLinkObjects), subscribing to
// the list and every value.
Currency SumOf(TKernElement* list, const char* memberName, TKernSubscriber* s, bool viaLinkObjects = false);

// Writes the value only when it differs (or the member is null), so that an
// unchanged value does not mark the object modified.
void SetAmount(TBACurrency* member, Currency value);

}  // namespace kalmor::rechnung
