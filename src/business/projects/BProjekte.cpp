// Projects: the project manager's access, the personal account and the
// commands a project offers.
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassSupport.h"
#include "business/users/BUsers.h"
#include "business/services/ExtensionManager.h"
#include "business/services/glbProjekt.h"
#include "business/services/qorUtils.h"
#include "kern/KernMultiLink.h"

namespace kalmor {

namespace {

TProjektbearbeiter* LoginOf(TQorSession* session) { return session ? session->LoginObject() : nullptr; }

bool CommandCategory(int32_t category) { return category == 0 || category == 2; }

}  // namespace

// ------------------------------------------------------------------ TProjekt

bool TProjekt::HasProjektleiterRight(TQorSession* session, TKernSubscriber* subscriber) {
    if (session) Subscribe(session->LoginMember(), subscriber, RequestResubscribe);
    TProjektbearbeiter* user = LoginOf(session);
    if (!user) return false;
    // Kind 6 grants every kind, 7 included.
    if (user->HasClassRight(kRightSupervisor, nullptr, "", false, subscriber)) return true;
    Subscribe(projektleiterMember(), subscriber, RequestResubscribe);
    Subscribe(HBMember(), subscriber, RequestResubscribe);
    Subscribe(HBStvMember(), subscriber, RequestResubscribe);
    TProjektbearbeiter* leiter = projektleiterObject();
    TProjektbearbeiter* hb = HBObject();
    TProjektbearbeiter* hbStv = HBStvObject();
    if (user->HasClassRight(kRightManager, nullptr, "", false, subscriber)) {
        if (user == leiter || user == hb || user == hbStv) return true;
        if (leiter) {
            Subscribe(leiter->StellvertreterMember(), subscriber, RequestResubscribe);
            if (leiter->StellvertreterObject() == user) return true;
        }
        Subscribe(typMember(), subscriber, RequestResubscribe);
        if (TProjektTyp* type = typObject()) {
            TKernMultiLink* links = type->bearbeiterlinksMember();
            if (subscriber)
                links->AddSubscription(subscriber, KernEventSet({EventItemAdded, EventItemRemoved, EventItemReplaced}),
                                       RequestResubscribe);
            for (int i = 0; i < links->Count(); ++i) {
                auto* link = dynamic_cast<TProjekttypBearbeiterLink*>(links->GetKernObject(i));
                if (!link) continue;
                Subscribe(link->bearbeiterMember(), subscriber, RequestResubscribe);
                Subscribe(link->IsAdminMember(), subscriber, RequestReevaluate);
                if (link->bearbeiterObject() == user && !link->IsAdminMember()->IsNull() &&
                    link->IsAdminMember()->GetAsBoolean())
                    return true;
            }
        }
    }
    for (TProjektbearbeiter* employee : {leiter, hb, hbStv})
        if (employee && employee->HasTeamleiterRight(user, subscriber, RequestReevaluate, nullptr)) return true;
    return false;
}

// The project's own personal account, the outside address reference, else
// that of its billing address or of its customer.
void TProjekt::DerivePersonenkonto(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? PersonenkontoSubscriber_.get() : nullptr;
    Subscribe(xPersonenkontoMember(), s, RequestReevaluate);
    std::string account = xPersonenkontoMember()->GetAsString();
    if (account.empty()) {
        if (GetBoolProperty("UseExtAdressen", s)) {
            Subscribe(ExtAdressReferenzMember(), s, RequestReevaluate);
            account = ExtAdressReferenzMember()->GetAsString();
        } else {
            Subscribe(xRechnungsadresseMember(), s, RequestResubscribe);
            if (TAdresseintrag* billing = xRechnungsadresseObject()) account = billing->GetPersonenkonto(s);
            if (account.empty()) {
                Subscribe(KundeMember(), s, RequestResubscribe);
                if (auto* customer = dynamic_cast<TAdresseintrag*>(KundeObject())) account = customer->GetPersonenkonto(s);
            }
        }
    }
    PersonenkontoMember()->SetAsString(account);
}

void TProjekt::GetCommandNames(std::vector<std::string>& cmdList, int32_t category, TKernSubscriber* subscriber,
                               int32_t reqEvent) {
    TUserEintrag::GetCommandNames(cmdList, category, subscriber, reqEvent);
    TQorSession* session = glbProjekt::Session();
    TProjektbearbeiter* login = LoginOf(session);
    if (!login || !CommandCategory(category)) return;
    if (TExtensionManager::HasDebiExtension() && CheckMemberRight(session, kRightWrite, xPersonenkontoMember(), subscriber)) {
        cmdList.push_back("CMDCREATEDEBITOR");
        cmdList.push_back("CMDUPDATEDEBITOR");
        cmdList.push_back("CMDPROJEKTBUCHHALTUNG");
    }
    if (login->HasClassRight(kRightAdmin, nullptr, "", false, subscriber, reqEvent)) cmdList.push_back("CMDINTLEISTVERRECHNEN");
    cmdList.push_back("CMDOPENDOKPFAD");
}

}  // namespace kalmor
