/*
 * Derives what the service form shows from the service it is given, and builds a new expense out
 * of an open service. Each function first deals with a missing service or one of another class, so
 * the form can pass its current object without testing it.
 */
#include "gui/business/services/LeistungFormRules.h"

#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "business/users/RightKinds.h"
#include "kern/KernObject.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"

namespace kalmor {

TProjektbearbeiter* LookupBearbeiter(TLeistung* service, TKernSubscriber* subscriber) {
    TProjektbearbeiter* employee = service ? service->GetBearbeiter(subscriber) : nullptr;
    return employee ? employee : CurrentLogin();
}

bool IsPieceService(TLeistung* service, TKernSubscriber* subscriber) {
    if (!service) return false;
    TBABoolean* piece = service->IsStueckLeistungMember();
    // Subscribed before the value is read and even while it is null, so that setting it later
    // triggers a new evaluation.
    if (subscriber) piece->DefaultSubscribe(subscriber, RequestReevaluate);
    return !piece->IsNull() && piece->GetAsBoolean();
}

bool OffersNewExpense(TLeistung* service) {
    // The cast fails for null and for services that are not open, so CheckRight is called on an
    // existing object.
    return dynamic_cast<TOffeneLeistung*>(service) && service->CheckRight(BusinessSession(), kRightWrite, "spesen");
}

TOffeneSpesen* NewExpenseFor(TKernObject* root) {
    auto* service = dynamic_cast<TOffeneLeistung*>(root);
    // Tested before anything is created, so a refused row leaves no half-filled expense behind.
    if (!service || !service->GetProjekt() || service->DatumMember()->IsNull()) return nullptr;
    auto* expense =
        static_cast<TOffeneSpesen*>(service->GetKernSystem()->CreateNewObjectByExpressionName("OffeneSpesen"));
    expense->SetLeistungObject(service);
    expense->SetProjektObject(service->GetProjekt());
    expense->SetBearbeiterObject(service->GetBearbeiter());
    expense->DatumMember()->SetAsDateTime(service->DatumMember()->GetAsDateTime());
    expense->SetphaseObject(service->GetPhase());
    return expense;
}

}  // namespace kalmor
