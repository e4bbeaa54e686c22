/*
 * Fills the caller's result element with a list of users: the rights of the given user decide
 * whether an expression selects them from the object space or a list is built by hand. A
 * subscriber, if given, is tied to the rights and passed on to the expression.
 */
#include "business/users/RecordableUsers.h"

#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "business/common/qorSessionAccess.h"
#include "kern/KernEvaluator.h"
#include "kern/KernSystem.h"

namespace kalmor {

// -------------------------------------------------- users a user may record for

void GetUsersForCurrentUser(TProjektbearbeiter* user, TKernIndirectElement* result, TKernSubscriber* subscriber,
                            int32_t requestedEvent) {
    if (subscriber) user->EffRightsMember()->DefaultSubscribe(subscriber, RequestResubscribe);
    // The rights member itself renews the subscriptions (above).
    const auto has = [&](int32_t kind) { return UserHolds(user, kind, subscriber, RequestReevaluate); };
    TKernSystem* system = user->GetKernSystem();
    if (((has(kRightSupervisor) || has(kRightManager)) && subscriber && GetBoolProperty("ProjektleiterMayModify", subscriber)) || has(kRightAdmin) ||
        has(kRightTrackingController)) {
        // The flag is true only for a resubscribe request; for any other event the expression is
        // evaluated with false.
        system->GetEvaluator()->Evaluate("projektbearbeiter->select(aktiv)", system, subscriber,
                                         requestedEvent == RequestResubscribe, result);
        return;
    }
    TKernObjectList* list = TKernObjectList::CreateTypedList(system, TProjektbearbeiter::StaticClass());
    list->AddKernObject(user);
    // The list is handed over to the result, so it must not be freed or reused here.
    result->SetOwnedValue(list);
}

}  // namespace kalmor
