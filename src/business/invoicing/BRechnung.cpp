// Invoices: the commands they offer.
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassSupport.h"
#include "business/users/BUsers.h"
#include "business/services/ExtensionManager.h"
#include "business/services/glbProjekt.h"

namespace kalmor {

namespace {

bool IsSet(TBABoolean* member) { return !member->IsNull() && member->GetAsBoolean(); }

}  // namespace

void TRechnung::GetCommandNames(std::vector<std::string>& cmdList, int32_t category, TKernSubscriber* subscriber,
                                int32_t reqEvent) {
    TUserEintrag::GetCommandNames(cmdList, category, subscriber, reqEvent);
    if (category != 0 && category != 2) return;
    TQorSession* session = glbProjekt::Session();
    for (TBABoolean* m : {VerrechnetMember(), GebuchtMember(), ExportiertMember(), proformaMember()})
        Subscribe(m, subscriber, RequestReevaluate);
    const bool billed = IsSet(VerrechnetMember());
    const bool posted = IsSet(GebuchtMember());
    const bool exported = IsSet(ExportiertMember());
    const bool proforma = IsSet(proformaMember());
    if (CheckMemberRight(session, kRightWrite, VerrechnetMember(), subscriber)) {
        if (!billed)
            cmdList.push_back("CMDRECHVERRECHNEN");
        else if (!posted && !exported)
            cmdList.push_back("CMDRECHVERRECHNENRUECK");
    }
    Subscribe(ProjektMember(), subscriber, RequestResubscribe);
    TProjekt* projekt = ProjektObject();
    if (projekt && !billed && projekt->HasProjektleiterRight(session, subscriber)) {
        cmdList.push_back("CMDRECHMANIPULIEREN");
        cmdList.push_back("CMDRECHORIGINALZUSTAND");
        cmdList.push_back("CMDRECHPHASENAUSWAEHLEN");
    }
    TProjektbearbeiter* login = session ? session->LoginObject() : nullptr;
    if (!login || !login->HasClassRight(kRightBook, nullptr, "", false, subscriber, reqEvent)) return;
    if (billed && !proforma && TExtensionManager::HasDebiExtension()) {
        cmdList.push_back("CMDRECHBUCHEN");
        cmdList.push_back("CMDRECHSTORNIEREN");
        if (TExtensionManager::HasPaymentImportExtension()) cmdList.push_back("CMDRECHZAHLUNGSIMPORT");
    }
    if (!exported && TExtensionManager::HasAuftragExtension() && billed && !proforma) cmdList.push_back("CMDRECHEXPORT");
}

}  // namespace kalmor
