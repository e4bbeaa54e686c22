/*
 * Reads amounts and counts out of members together with a verdict on whether they may be read, and
 * carries that verdict through sums and back into row members. A value runs from CheckedAmountOf
 * or CheckedCountOf through Add and Sub to SetChecked; RowAmountOf and RowCountOf read it back
 * later and go by the mark alone. The marks are a process-wide set of member addresses behind a
 * mutex, and an event subscription on each marked member takes its address out on destruction.
 */
#include "business/common/WithheldValues.h"

#include <atomic>
#include <mutex>
#include <unordered_set>

#include "base/ProcessValue.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "foundation/CurrencyMath.h"
#include "kern/KernAttributes.h"
#include "kern/KernMember.h"
#include "kern/KernSubscription.h"

namespace kalmor {

namespace {

// The withheld members of the process. A member leaves when it is freed
// (its publisher tells EventDestroying), so that no later member at the
// same address inherits the mark.
struct TWithheldMembers {
    std::mutex Lock;
    std::unordered_set<const TKernElement*> Members;
    // Mirrors Members.size(). It is written under Lock but read without it, so IsWithheld can
    // answer without the mutex while nothing is marked; whoever changes Members must update it
    // too.
    std::atomic<size_t> Count{0};
    TKernPassthroughSubscriber Watcher;

    TWithheldMembers() {
        Watcher.SetMethod([this](TObject* originator, int32_t sentEvent, int32_t) {
            if (sentEvent == EventDestroying) Erase(dynamic_cast<TKernElement*>(originator));
        });
    }
    void Erase(const TKernElement* member) {
        std::lock_guard<std::mutex> lock(Lock);
        Members.erase(member);
        Count = Members.size();
    }
};

void ResetWithheld(TWithheldMembers& withheld) {
    withheld.Watcher.CancelAllSubscriptions();
    std::lock_guard<std::mutex> lock(withheld.Lock);
    withheld.Members.clear();
    withheld.Count = 0;
}

constinit ProcessValue<TWithheldMembers> withheldMembers{"business.WithheldValues", ResetWithheld};

}  // namespace

// Withheld is sticky and forces the value to 0: 5 plus a withheld amount gives withheld 0, and
// adding 3 to that still gives withheld 0. No partial sum is left in Value for a caller that
// forgets to look at the flag.
TCheckedAmount& TCheckedAmount::Add(const TCheckedAmount& other) {
    Withheld = Withheld || other.Withheld;
    Value = Withheld ? Currency{} : curr::Add(Value, other.Value);
    return *this;
}

TCheckedAmount& TCheckedAmount::Sub(const TCheckedAmount& other) {
    Withheld = Withheld || other.Withheld;
    Value = Withheld ? Currency{} : curr::Sub(Value, other.Value);
    return *this;
}

TCheckedCount& TCheckedCount::Add(const TCheckedCount& other) {
    Withheld = Withheld || other.Withheld;
    Value = Withheld ? 0 : Value + other.Value;
    return *this;
}

// The verdict is tested before the member is touched. After that a missing member, a null one and
// one of another type all give a known 0, which leaves a sum unmarked.
TCheckedAmount AmountUnder(TKernMember* member, bool readable) {
    if (!readable) return {Currency{}, true};
    auto* amount = dynamic_cast<TBACurrency*>(member);
    if (!amount || amount->IsNull()) return {};
    return {amount->GetAsCurrency(), false};
}

TCheckedCount CountUnder(TKernMember* member, bool readable) {
    if (!readable) return {0, true};
    auto* count = dynamic_cast<TBAInteger*>(member);
    if (!count || count->IsNull()) return {};
    return {count->GetAsInteger(), false};
}

// ReadAllowed also refuses marked members, so a withheld row member passed in here comes out
// withheld again.
TCheckedAmount CheckedAmountOf(TKernMember* member) { return AmountUnder(member, ReadAllowed(member)); }

TCheckedCount CheckedCountOf(TKernMember* member) { return CountUnder(member, ReadAllowed(member)); }

void SetWithheld(TKernAttribute* member, bool withheld) {
    if (!member) return;
    TWithheldMembers& all = *withheldMembers;
    if (withheld) {
        // Its value cleared: null where the member allows it (a member of a
        // class that says nothing does), else 0.
        if (!member->GetKernMemberRTInfo() || KernAttributeAllowsNull(member)) member->SetToNull();
        else if (auto* amount = dynamic_cast<TBACurrency*>(member)) amount->SetAsCurrency(Currency{});
        else if (auto* count = dynamic_cast<TBAInteger*>(member)) count->SetAsInteger(0);
        else member->SetToNull();
        bool added = false;
        {
            std::lock_guard<std::mutex> lock(all.Lock);
            // Only a new entry leads to a subscription, so marking a member twice in a row does
            // not subscribe the watcher twice.
            added = all.Members.insert(member).second;
            all.Count = all.Members.size();
        }
        if (added) member->AddEventSubscription(&all.Watcher, EventDestroying, RequestReevaluate);
    } else if (IsWithheld(member)) {
        all.Erase(member);
    }
}

bool IsWithheld(const TKernElement* element) {
    TWithheldMembers& all = *withheldMembers;
    // Report reads come through here for each element checked, so the usual case of no marks at
    // all ends before the lock.
    if (!element || all.Count == 0) return false;
    std::lock_guard<std::mutex> lock(all.Lock);
    return all.Members.count(element) > 0;
}

namespace {

// The value into the member of its type, or the member withheld.
template <class Attribute, class Checked, class Write>
void WriteChecked(TKernAttribute* member, const Checked& value, Write write) {
    if (!member) return;
    // Called for known values too: with false it takes back the mark of an earlier write, so a row
    // member that is filled again becomes readable before its new value goes in.
    SetWithheld(member, value.Withheld);
    if (value.Withheld) return;
    if (auto* typed = dynamic_cast<Attribute*>(member)) write(typed, value.Value);
}

}  // namespace

void SetChecked(TKernAttribute* member, const TCheckedAmount& value) {
    WriteChecked<TBACurrency>(member, value, [](TBACurrency* m, Currency v) { m->SetAsCurrency(v); });
}

void SetChecked(TKernAttribute* member, const TCheckedCount& value) {
    WriteChecked<TBAInteger>(member, value, [](TBAInteger* m, int64_t v) { m->SetAsInteger(static_cast<int32_t>(v)); });
}

TCheckedAmount RowAmountOf(TKernAttribute* member) { return AmountUnder(member, !IsWithheld(member)); }

TCheckedCount RowCountOf(TKernAttribute* member) { return CountUnder(member, !IsWithheld(member)); }

}  // namespace kalmor
