/*
 * Finds outlays that no creditor invoice holds, moves outlays onto an invoice, copies the invoice
 * amount to a single outlay and decides whether posting is open. The functions keep no state
 * between calls: they work on the business objects passed in and write results straight into them.
 * Changes to an outlay come after a check of the session user's rights. Where a subscriber is
 * passed, it is registered on the invoice before the answer is worked out, so a displayed answer
 * can follow later changes.
 */
#include "gui/business/expenses/KreditorRules.h"

#include <memory>

#include "business/BusinessClasses.h"
#include "business/users/RightKinds.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"

namespace kalmor::kreditorrules {

std::vector<TAuslage*> UnassignedOutlays(TKernSystem* system, const std::string& code) {
    std::vector<TAuslage*> found;
    TKernClassRTInfo* outlays = system ? system->GetSystemRTInfo()->FindClassByExpressionName("Auslage") : nullptr;
    if (!outlays || code.empty()) return found;
    std::unique_ptr<TKernObjectList> list(TKernObjectList::CreateTypedList(system, TAuslage::StaticClass()));
    system->FetchObjectsBySQLCondition(list.get(), outlays, "kreditor=-1", "");
    for (int i = 0; i < list->Count(); ++i) {
        auto* outlay = dynamic_cast<TAuslage*>(list->GetKernObject(i));
        // Read again here: an outlay in memory may have been assigned since
        // it was stored.
        if (outlay && !outlay->KreditorObject() && outlay->IdCodeMember()->GetAsString() == code)
            found.push_back(outlay);
    }
    return found;
}

int AssignOutlays(TKreditor* invoice, const std::vector<TAuslage*>& outlays, TQorSession* session) {
    if (!invoice) return 0;
    // Filtering comes before the first assignment, so rights are settled while nothing has changed
    // yet. An outlay already on this invoice is left out and does not count in the result.
    std::vector<TAuslage*> movable;
    for (TAuslage* outlay : outlays)
        if (outlay && outlay->KreditorObject() != invoice && outlay->CheckRight(session, kRightWrite, "kreditor"))
            movable.push_back(outlay);
    // What joining the invoice changes besides the link: the outlay's
    // status and supplier, the invoice's text.
    struct Before {
        TAuslage* outlay;
        TKreditor* kreditor;
        TAbstractAdresseintrag* lieferant;
        bool statusNull;
        int32_t status;
    };
    std::vector<Before> done;
    const std::string text = invoice->textMember()->GetAsString();
    try {
        for (TAuslage* outlay : movable) {
            // Recorded before the link is set, so that an outlay whose own assignment throws
            // halfway is restored as well.
            done.push_back({outlay, outlay->KreditorObject(), outlay->LieferantObject(), outlay->StatusMember()->IsNull(),
                            outlay->StatusMember()->IsNull() ? 0 : outlay->StatusMember()->GetAsInteger()});
            outlay->SetKreditorObject(invoice);
        }
    } catch (...) {
        // Undone newest first. If the same outlay was passed twice, its second record already
        // names this invoice as kreditor; the first record, applied last, brings back the real
        // earlier values.
        for (auto it = done.rbegin(); it != done.rend(); ++it) {
            it->outlay->SetKreditorObject(it->kreditor);
            // Supplier and status follow the link, since setting the link can change both.
            it->outlay->SetLieferantObject(it->lieferant);
            if (!it->outlay->StatusMember()->GetMutable()) continue;
            if (it->statusNull)
                it->outlay->StatusMember()->SetToNull();
            else
                it->outlay->StatusMember()->SetAsInteger(it->status);
        }
        invoice->textMember()->SetAsString(text);
        throw;
    }
    return static_cast<int>(movable.size());
}

TAuslage* SingleOutlay(TKreditor* invoice, TKernSubscriber* subscriber) {
    if (!invoice) return nullptr;
    TKernMultiLink* outlays = invoice->AuslagenMember();
    // Subscribed before counting, so an invoice with none or two outlays is looked at again when
    // that changes.
    if (subscriber) outlays->DefaultSubscribe(subscriber, RequestReevaluate);
    return outlays->Count() == 1 ? dynamic_cast<TAuslage*>(outlays->GetKernObject(0)) : nullptr;
}

bool AmountOntoOutlay(TKreditor* invoice, TQorSession* session) {
    TAuslage* outlay = SingleOutlay(invoice);
    if (!outlay || !outlay->CheckRight(session, kRightWrite, "anzahl") ||
        !outlay->CheckRight(session, kRightWrite, "xWertIntFWBrutto"))
        return false;
    // Both rights are settled by now, so a missing second right cannot leave a cleared quantity
    // beside the old amount.
    outlay->AnzahlMember()->SetToNull();
    outlay->xWertIntFWBruttoMember()->SetAsCurrency(invoice->BetragBruttoMember()->GetAsCurrency());
    return true;
}

bool PostingEnabled(TKreditor* invoice, TQorSession* session, TKernSubscriber* subscriber) {
    if (!invoice) return false;
    if (subscriber) {
        for (TKernMember* member : std::initializer_list<TKernMember*>{
                 invoice->gebuchtMember(), invoice->WeiterleitenMember(), invoice->konsistentMember()})
            member->DefaultSubscribe(subscriber, RequestResubscribe);
        if (session) session->LoginMember()->DefaultSubscribe(subscriber, RequestResubscribe);
    }
    if (!invoice->konsistentMember()->GetAsBoolean() || invoice->WeiterleitenMember()->GetAsBoolean()) return false;
    TProjektbearbeiter* login = session ? session->LoginObject() : nullptr;
    return login && login->HasClassRight(kRightBookCreditor, nullptr, "", false, subscriber);
}

}  // namespace kalmor::kreditorrules
