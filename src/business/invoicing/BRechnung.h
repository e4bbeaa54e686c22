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

using ::kalmor::AmountOf;
using ::kalmor::IsTrue;
using ::kalmor::ReadFlag;
using ::kalmor::ReadInt;
using ::kalmor::ReadText;

// An amount member read for a derivation (business/common/ObjectValues.h).
inline Currency Read(TBACurrency* m, TKernSubscriber* s) { return ReadAmount(m, s); }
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
