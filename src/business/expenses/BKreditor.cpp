// Creditor invoices: the creditor code they post with and the commands they
// offer.
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassSupport.h"
#include "business/services/ExtensionManager.h"
#include "business/services/glbProjekt.h"

namespace kalmor {

// The frozen code of a posted invoice, the invoice's own, else the
// supplier's.
void TKreditor::DeriveKrediCode(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? KrediCodeSubscriber_.get() : nullptr;
    auto text = [s](TxonString* member) {
        Subscribe(member, s, RequestReevaluate);
        return member->GetAsString();
    };
    Subscribe(gebuchtMember(), s, RequestReevaluate);
    std::string code;
    if (gebuchtMember()->GetAsBoolean()) code = text(bhKrediCodeMember());
    if (code.empty()) code = text(xKrediCodeMember());
    if (code.empty()) {
        Subscribe(LieferantMember(), s, RequestResubscribe);
        if (TAbstractAdresseintrag* supplier = LieferantObject()) code = text(supplier->KrediCodeMember());
    }
    KrediCodeMember()->SetAsString(code);
}

void TKreditor::GetCommandNames(std::vector<std::string>& cmdList, int32_t category, TKernSubscriber* subscriber,
                                int32_t reqEvent) {
    TUserEintrag::GetCommandNames(cmdList, category, subscriber, reqEvent);
    if (category != 0 && category != 2) return;
    TQorSession* session = glbProjekt::Session();
    TProjektbearbeiter* login = session ? session->LoginObject() : nullptr;
    if (!login || !login->HasClassRight(kRightBook, nullptr, "", false, subscriber, reqEvent)) return;
    if (!TExtensionManager::HasKrediExtension()) return;
    Subscribe(konsistentMember(), subscriber, RequestReevaluate);
    Subscribe(WeiterleitenMember(), subscriber, RequestReevaluate);
    Subscribe(gebuchtMember(), subscriber, RequestReevaluate);
    if (!konsistentMember()->GetAsBoolean() || WeiterleitenMember()->GetAsBoolean()) return;
    cmdList.push_back(gebuchtMember()->GetAsBoolean() ? "CMDKREDISTORNIEREN" : "CMDKREDIBUCHEN");
}

}  // namespace kalmor
