// Projects: their members and the overrides of their type and address, the
// manager's and recorders' access, the member-change chain, the delete and
// link checks, internal billing and the commands a project offers.
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassSupport.h"
#include "business/core/ListedObjects.h"
#include "business/core/SystemContext.h"
#include "business/core/Sync.h"
#include "business/evaluations/GroupProcessor.h"
#include "business/projects/BProjekte.h"
#include "business/projects/BProjektEintraege.h"
#include "business/projects/BProjektTypen.h"
#include "business/users/BUsers.h"
#include "business/common/ExtensionKinds.h"
#include "business/common/glbProjekt.h"
#include "business/common/ObjectValues.h"
#include "business/common/SettingsByName.h"
#include "business/common/SystemDatabase.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/CurrencyMath.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "kern/KernList.h"
#include "kern/KernMLString.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"

namespace kalmor {

namespace {

using projekte::IsTrue;

// Works out a project's effective values, decides who may read or change what, and reacts to
// edits. Many derivations read the project's own x member and, where that is unset, fall back to
// the type, customer, billing address, phases or a setting. They hand one subscriber along the
// path they take, so a later change at a source they read can set the derivation off again.
// HasManagerAccess and ProjektbearbeiterIsAssigned supply the answers that the right and link
// checks build on. QorMemberChanged writes to further members of the project, its invoices and its
// services. DoIntVerrechnung relies on its two callers to check the administrator right and set up
// the system context first.
bool CommandCategory(int32_t category) { return category == 0 || category == 2; }

}  // namespace

// ------------------------------------------------------------------ TProjekt

bool TProjekt::HasProjektleiterRight(TQorSession* session, TKernSubscriber* subscriber) {
    // The login itself is subscribed to, because the answer belongs to whoever is logged in and
    // must be worked out again when that changes. HasManagerAccess refuses when there is no login.
    if (session) Subscribe(session->LoginMember(), subscriber, RequestResubscribe);
    return HasManagerAccess(SessionLogin(session), subscriber);
}

// The project's own personal account, the outside address reference, else
// that of its billing address or of its customer.
void TProjekt::DerivePersonenkonto(TKernElement*, bool subscribe) {
    // With subscribe false the subscriber is null and the method just computes the value. The
    // other derivations follow the same pattern, each with the subscriber that belongs to its own
    // member.
    TKernSubscriber* s = subscribe ? PersonenkontoSubscriber_.get() : nullptr;
    Subscribe(xPersonenkontoMember(), s, RequestReevaluate);
    std::string account = xPersonenkontoMember()->GetAsString();
    if (account.empty()) {
        // With this setting on, the outside reference is the sole fallback. Billing address and
        // customer are not asked, even when the reference is empty, and the account then stays
        // empty.
        if (GetBoolProperty("UseExtAdressen", s)) {
            Subscribe(ExtAdressReferenzMember(), s, RequestReevaluate);
            account = ExtAdressReferenzMember()->GetAsString();
        } else {
            // The x member is read here and not the derived billing address, since that one
            // already falls back to the customer, who has a step of his own below.
            Subscribe(xRechnungsadresseMember(), s, RequestResubscribe);
            if (TAdresseintrag* billing = xRechnungsadresseObject()) account = billing->GetPersonenkonto(s);
            // A billing address without an account does not end the search. Example: the billing
            // address has none and the customer has "1200", so the project gets "1200".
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
    // The inherited commands come first and stay in the list even when the login or the category
    // makes the method return early below. The project's own commands are only appended.
    TUserEintrag::GetCommandNames(cmdList, category, subscriber, reqEvent);
    TQorSession* session = glbProjekt::Session();
    TProjektbearbeiter* login = SessionLogin(session);
    if (!login || !CommandCategory(category)) return;
    // The three accounting commands need both the debtor extension and the right to write the
    // project's own account member. The subscriber goes into the right check so that the command
    // list can follow a change of that right.
    if (TExtensionKinds::HasDebiExtension() && CheckMemberRight(session, kRightWrite, xPersonenkontoMember(), subscriber)) {
        cmdList.push_back("CMDCREATEDEBITOR");
        cmdList.push_back("CMDUPDATEDEBITOR");
        cmdList.push_back("CMDPROJEKTBUCHHALTUNG");
    }
    if (login->HasClassRight(kRightAdmin, nullptr, "", false, subscriber, reqEvent)) cmdList.push_back("CMDINTLEISTVERRECHNEN");
    cmdList.push_back("CMDOPENDOKPFAD");
}

// ------------------------------------------------------------ overrides

namespace {

// The text override rule: the x member when not empty, else the type's
// member of the same name.
void TextOverride(TProjekt* p, TxonString* own, TxonString* result, const std::string& typeMember, TKernSubscriber* s) {
    // The lambda is the inherited branch and runs only when the own text is empty, so the type is
    // not subscribed to while the project overrides it. The type's member is found by name at run
    // time: a name that matches no attribute gives an empty result and no error, so a renamed type
    // member must be followed in the strings passed by the callers below.
    projekte::OwnOrInherited(own, result, s, [&] {
        std::string value;
        Subscribe(p->typMember(), s, RequestResubscribe);
        if (TProjektTyp* type = p->typObject())
            if (auto* m = dynamic_cast<TKernAttribute*>(type->FindMemberByName(typeMember))) {
                Subscribe(m, s, RequestReevaluate);
                value = m->GetStringRepresentation(1);
            }
        result->SetAsString(value);
    });
}

// The amount override rule: the x member when not null, else the type's.
void AmountOverride(TProjekt* p, TBACurrency* own, TBACurrency* result, const std::string& typeMember, TKernSubscriber* s) {
    // Null and zero differ here. An own rate of 0 is a real override and wins over a type rate of
    // 120, while an own rate of null lets the 120 through.
    projekte::OwnOrInherited(own, result, s, [&] {
        Subscribe(p->typMember(), s, RequestResubscribe);
        auto* m = p->typObject() ? dynamic_cast<TBACurrency*>(p->typObject()->FindMemberByName(typeMember)) : nullptr;
        Subscribe(m, s, RequestReevaluate);
        // A null in the type is passed on as null and not turned into zero, so that readers can
        // still tell "no rate given" from "a rate of nothing".
        if (m && !m->IsNull()) result->SetAsCurrency(m->GetAsCurrency());
        else result->SetToNull();
    });
}

// The cast is unchecked, so callers must pass a reference member. The derivations below receive
// theirs as a plain TKernElement and rely on being called with the member they derive.
void SetReference(TKernElement* member, TKernObject* value) { static_cast<TKernObjectReference*>(member)->SetKernObject(value); }

// The sum of a currency member over lists.
Currency SumOf(std::initializer_list<TKernMultiLink*> lists, const char* memberName, TKernSubscriber* s,
               bool (*keep)(TKernObject*) = nullptr) {
    // Adds one currency member, looked up by name, over all entries of the given lists that pass
    // the optional filter. Example: open services of 100 and 50 and a billed one of 200 give 350
    // when both lists are passed. An entry without a currency member of that name adds nothing,
    // and empty lists give zero, not null.
    Currency sum{};
    for (TKernMultiLink* list : lists) {
        WatchMember(list, s, RequestResubscribe);
        // The whole range is requested once before the loop instead of entry by entry. For an
        // empty list the range runs from 0 to -1 and the loop does not start.
        list->EnsureRange(0, list->Count() - 1);
        for (int i = 0; i < list->Count(); ++i) {
            TKernObject* entry = list->GetKernObject(i);
            if (!entry || (keep && !keep(entry))) continue;
            auto* m = dynamic_cast<TBACurrency*>(entry->FindMemberByName(memberName));
            if (!m) continue;
            Subscribe(m, s, RequestReevaluate);
            if (auto* c = dynamic_cast<TBACurrency*>(m)) sum = curr::Add(sum, c->GetAsCurrency());
        }
    }
    return sum;
}

// The reference is looked up by name because services, expenses and outlays all pass through here.
// An entry type without such a member counts as not invoiced. The function serves both as a filter
// for SumOf and as the test that keeps invoiced entries out of internal billing.
bool OnInvoice(TKernObject* entry) {
    auto* r = dynamic_cast<TKernObjectReference*>(entry->FindMemberByName("Rechnung"));
    return r && r->GetKernObject();
}

// The top-level phases that plan sums count: granted or closed.
template <class F>
void ForPlannedPhases(TProjekt* p, TKernSubscriber* s, F f) {
    // Subphases are not visited. A caller that wants the whole tree uses AllePhasen, which
    // AddPhases fills.
    TKernMultiLink* phases = p->PhasenMember();
    WatchMember(phases, s, RequestResubscribe);
    for (int i = 0; i < phases->Count(); ++i) {
        auto* phase = dynamic_cast<TProjektPhase*>(phases->GetKernObject(i));
        if (!phase) continue;
        // The status is subscribed to before it is tested, for phases that are left out as well.
        // Otherwise a phase granted later would not bring the plan sums up to date.
        Subscribe(phase->StatusMember(), s, RequestReevaluate);
        const int32_t status = phase->StatusMember()->GetAsInteger();
        if (status == kPhaseStatusErteilt || status == kPhaseStatusAbgeschlossen) f(phase);
    }
}

// The project's own plan figure wins, otherwise the phases are added up. Example: a granted phase
// of 1000, a closed one of 500 and one of 300 in another status give 1500. Without a counting
// phase the result is zero, not null.
void PlanAmount(TProjekt* p, TBACurrency* own, TBACurrency* result, const std::string& phaseMember, TKernSubscriber* s) {
    projekte::OwnOrInherited(own, result, s, [&] {
        Currency sum{};
        ForPlannedPhases(p, s, [&](TProjektPhase* phase) {
            if (auto* m = dynamic_cast<TBACurrency*>(phase->FindMemberByName(phaseMember))) {
                Subscribe(m, s, RequestReevaluate);
                sum = curr::Add(sum, m->GetAsCurrency());
            }
        });
        result->SetAsCurrency(sum);
    });
}

// The subscription is on the reference, and each call looks the address up again. The derivations
// of name and text and the letter texts each take one field from the returned copy.
TExternalAddress ExternalAddress(TProjekt* p, TKernSubscriber* s) {
    Subscribe(p->ExtAdressReferenzMember(), s, RequestReevaluate);
    return GetAdressLinkObj(p->ExtAdressReferenzMember()->GetAsString());
}

// Walks the phase tree depth first, each phase directly before its own subphases. Example: phase A
// with index 1 and a subphase A1, and phase B with index 2, give A, A1, B. The index of every
// phase is subscribed to, so a reordering is noticed too.
void AddPhases(TKernMultiLink* phases, TKernObjectList* result, TKernSubscriber* s, std::set<TKernObject*>& seen) {
    WatchMember(phases, s, RequestResubscribe);
    std::vector<TProjektPhase*> ordered;
    for (int i = 0; i < phases->Count(); ++i)
        if (auto* phase = dynamic_cast<TProjektPhase*>(phases->GetKernObject(i))) {
            Subscribe(phase->orderIdxMember(), s, RequestReevaluate);
            ordered.push_back(phase);
        }
    // The sort is stable, so phases with the same index keep the order they have in the link and
    // the result does not jump between derivations.
    std::stable_sort(ordered.begin(), ordered.end(), [](TProjektPhase* a, TProjektPhase* b) {
        return a->orderIdxMember()->GetAsInteger() < b->orderIdxMember()->GetAsInteger();
    });
    for (TProjektPhase* phase : ordered) {
        // A phase that was already added is skipped together with its subphases. This keeps the
        // list free of duplicates and also ends the recursion should phases ever refer to each
        // other in a ring.
        if (!seen.insert(phase).second) continue;
        result->AddKernObject(phase);
        AddPhases(phase->SubPhasenMember(), result, s, seen);
    }
}

// The session's list of active projects derives again before its next read.
void ActiveProjectsOutOfDate() {
    if (TQorSession* session = glbProjekt::Session()) MarkLinkCurrent(session->ProjekteAktivMember());
}

bool HasBilledInvoice(TProjekt* p, TKernSubscriber* s) {
    TKernMultiLink* invoices = p->RechnungenMember();
    WatchMember(invoices, s, RequestResubscribe);
    for (int i = 0; i < invoices->Count(); ++i)
        if (auto* r = dynamic_cast<TRechnung*>(invoices->GetKernObject(i))) {
            Subscribe(r->VerrechnetMember(), s, RequestReevaluate);
            // Returning at the first hit leaves the later invoices without a subscription. That is
            // enough, because a "yes" can turn into a "no" only when this invoice or the list
            // itself changes.
            if (IsTrue(r->VerrechnetMember())) return true;
        }
    return false;
}

}  // namespace

void TProjekt::DeriveDatenbankFibu(TKernElement*, bool subscribe) {
    TextOverride(this, xDatenbankFibuMember(), DatenbankFibuMember(), "DatenbankFibu", subscribe ? DatenbankFibuSubscriber_.get() : nullptr);
}
void TProjekt::DeriveLoginFibu(TKernElement*, bool subscribe) {
    TextOverride(this, xLoginFibuMember(), LoginFibuMember(), "LoginFibu", subscribe ? LoginFibuSubscriber_.get() : nullptr);
}
// The effective password in its protected form only.
void TProjekt::DerivePasswordFibu(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? PasswordFibuSubscriber_.get() : nullptr;
    projekte::OwnOrInherited(
        xPasswordFibuMember(), s,
        [&] { PasswordFibuMember()->SetAsString(ProtectAccountingPassword(xPasswordFibuMember()->GetAsString())); },
        [&] {
            // The type is subscribed to only in this branch, so while the project has its own
            // password a change at the type does not concern it.
            Subscribe(typMember(), s, RequestResubscribe);
            TProjektTyp* type = typObject();
            if (type) Subscribe(type->PasswordFibuMember(), s, RequestReevaluate);
            // The type's value is copied as it stands, since its member already holds the
            // protected form. Only the project's own entry goes through ProtectAccountingPassword.
            PasswordFibuMember()->SetAsString(type ? type->PasswordFibuMember()->GetAsString() : std::string());
        });
}

void TProjekt::DeriveDebitorKonto(TKernElement*, bool subscribe) {
    TextOverride(this, xDebitorKontoMember(), DebitorKontoMember(), "DebitorKonto", subscribe ? DebitorKontoSubscriber_.get() : nullptr);
}
void TProjekt::DeriveVorschussKonto(TKernElement*, bool subscribe) {
    TextOverride(this, xVorschussKontoMember(), VorschussKontoMember(), "VorschussKonto", subscribe ? VorschussKontoSubscriber_.get() : nullptr);
}
void TProjekt::DeriveErtragskontoSpesen(TKernElement*, bool subscribe) {
    // The name for the lookup at the type is written with a capital K, unlike the project's own
    // member. The same holds for the service account below, so these strings cannot be formed from
    // the project's member names.
    TextOverride(this, xErtragskontoSpesenMember(), ErtragskontoSpesenMember(), "ErtragsKontoSpesen", subscribe ? ErtragskontoSpesenSubscriber_.get() : nullptr);
}
void TProjekt::DeriveErtragsKontoAuslagen(TKernElement*, bool subscribe) {
    TextOverride(this, xErtragsKontoAuslagenMember(), ErtragsKontoAuslagenMember(), "ErtragsKontoAuslagen", subscribe ? ErtragsKontoAuslagenSubscriber_.get() : nullptr);
}
void TProjekt::DeriveErtragskontoLeistungen(TKernElement*, bool subscribe) {
    TextOverride(this, xErtragskontoLeistungenMember(), ErtragskontoLeistungenMember(), "ErtragsKontoLeistungen", subscribe ? ErtragskontoLeistungenSubscriber_.get() : nullptr);
}
void TProjekt::DeriveKostenstelleSpesen(TKernElement*, bool subscribe) {
    TextOverride(this, xKostenstelleSpesenMember(), KostenstelleSpesenMember(), "KostenstelleSpesen", subscribe ? KostenstelleSpesenSubscriber_.get() : nullptr);
}
void TProjekt::DeriveKostenstelleLeistungen(TKernElement*, bool subscribe) {
    TextOverride(this, xKostenstelleLeistungenMember(), KostenstelleLeistungenMember(), "KostenstelleLeistungen", subscribe ? KostenstelleLeistungenSubscriber_.get() : nullptr);
}
void TProjekt::DeriveKostenstelleAuslagen(TKernElement*, bool subscribe) {
    TextOverride(this, xKostenstelleAuslagenMember(), KostenstelleAuslagenMember(), "KostenstelleAuslagen", subscribe ? KostenstelleAuslagenSubscriber_.get() : nullptr);
}

void TProjekt::DeriveAnsatzExt(TKernElement*, bool subscribe) {
    AmountOverride(this, xAnsatzExtMember(), AnsatzExtMember(), "AnsatzExt", subscribe ? AnsatzExtSubscriber_.get() : nullptr);
}
void TProjekt::DeriveAnsatzKosten(TKernElement*, bool subscribe) {
    AmountOverride(this, xAnsatzKostenMember(), AnsatzKostenMember(), "AnsatzKosten", subscribe ? AnsatzKostenSubscriber_.get() : nullptr);
}
void TProjekt::DeriveAnsatzBearbeiter(TKernElement*, bool subscribe) {
    AmountOverride(this, xAnsatzBearbeiterMember(), AnsatzBearbeiterMember(), "AnsatzBearbeiter", subscribe ? AnsatzBearbeiterSubscriber_.get() : nullptr);
}
void TProjekt::DeriveTagespauschaleExt(TKernElement*, bool subscribe) {
    AmountOverride(this, xTagespauschaleExtMember(), TagespauschaleExtMember(), "TagespauschaleExt", subscribe ? TagespauschaleExtSubscriber_.get() : nullptr);
}

// The project's own VAT type wins, else the type's, else null. The VAT rate, the code and the
// variants for services, expenses and outlays all build on this result, so an override here
// reaches every one of them.
void TProjekt::DeriveMWSTTyp(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? MWSTTypSubscriber_.get() : nullptr;
    projekte::OwnOrInherited(xMWSTTypMember(), static_cast<TKernObjectReference*>(member), s, [&] {
        TKernObject* value = nullptr;
        Subscribe(typMember(), s, RequestResubscribe);
        if (TProjektTyp* type = typObject()) {
            auto* m = dynamic_cast<TKernObjectReference*>(type->FindMemberByName("MWSTTyp"));
            Subscribe(m, s, RequestResubscribe);
            value = m ? m->GetKernObject() : nullptr;
        }
        SetReference(member, value);
    });
}

namespace {
// Reads the effective VAT type and not the x member, so callers get the inherited one as well. It
// subscribes with a resubscribe because the callers go on to subscribe to members of the object
// found, and those subscriptions must move when another VAT type takes its place.
TMWSTTyp* VatType(TProjekt* p, TKernSubscriber* s) {
    Subscribe(p->MWSTTypMember(), s, RequestResubscribe);
    return dynamic_cast<TMWSTTyp*>(p->MWSTTypMember()->GetKernObject());
}
}  // namespace

void TProjekt::DeriveMWSTSatz(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? MWSTSatzSubscriber_.get() : nullptr;
    TMWSTTyp* vat = VatType(this, s);
    auto* rate = vat ? dynamic_cast<TBACurrency*>(vat->FindMemberByName("Satz")) : nullptr;
    Subscribe(rate, s, RequestReevaluate);
    // Without a VAT type, or when it has no member "Satz", the rate is zero and not null.
    MWSTSatzMember()->SetAsCurrency(rate ? rate->GetAsCurrency() : Currency{});
}

void TProjekt::DeriveMWSTCode(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? MWSTCodeSubscriber_.get() : nullptr;
    TMWSTTyp* vat = VatType(this, s);
    auto* code = vat ? dynamic_cast<TKernAttribute*>(vat->FindMemberByName("Code")) : nullptr;
    Subscribe(code, s, RequestReevaluate);
    MWSTCodeMember()->SetAsString(code ? code->GetStringRepresentation(1) : std::string());
}

void TProjekt::DeriveMWSTTypLeistungen(TKernElement* member, bool subscribe) {
    // Services, expenses and outlays have no VAT override of their own on the project. Each of
    // these members just mirrors the common VAT type, and the rate and code members further down
    // mirror the common rate and code in the same way.
    SetReference(member, VatType(this, subscribe ? MWSTTypLeistungenSubscriber_.get() : nullptr));
}
void TProjekt::DeriveMWSTTypSpesen(TKernElement* member, bool subscribe) {
    SetReference(member, VatType(this, subscribe ? MWSTTypSpesenSubscriber_.get() : nullptr));
}
void TProjekt::DeriveMWSTTypAuslagen(TKernElement* member, bool subscribe) {
    SetReference(member, VatType(this, subscribe ? MWSTTypAuslagenSubscriber_.get() : nullptr));
}
void TProjekt::DeriveMWSTSatzLeistungen(TKernElement*, bool subscribe) {
    Subscribe(MWSTSatzMember(), subscribe ? MWSTSatzLeistungenSubscriber_.get() : nullptr, RequestReevaluate);
    MWSTSatzLeistungenMember()->SetAsCurrency(MWSTSatzMember()->GetAsCurrency());
}
void TProjekt::DeriveMWSTSatzSpesen(TKernElement*, bool subscribe) {
    Subscribe(MWSTSatzMember(), subscribe ? MWSTSatzSpesenSubscriber_.get() : nullptr, RequestReevaluate);
    MWSTSatzSpesenMember()->SetAsCurrency(MWSTSatzMember()->GetAsCurrency());
}
void TProjekt::DeriveMWSTCodeLeistungen(TKernElement*, bool subscribe) {
    Subscribe(MWSTCodeMember(), subscribe ? MWSTCodeLeistungenSubscriber_.get() : nullptr, RequestReevaluate);
    MWSTCodeLeistungenMember()->SetAsString(MWSTCodeMember()->GetAsString());
}
void TProjekt::DeriveMWSTCodeSpesen(TKernElement*, bool subscribe) {
    Subscribe(MWSTCodeMember(), subscribe ? MWSTCodeSpesenSubscriber_.get() : nullptr, RequestReevaluate);
    MWSTCodeSpesenMember()->SetAsString(MWSTCodeMember()->GetAsString());
}

void TProjekt::Derivezahlungstyp(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? zahlungstypSubscriber_.get() : nullptr;
    projekte::OwnOrInherited(xzahlungstypMember(), static_cast<TKernObjectReference*>(member), s, [&] {
        TKernObject* value = nullptr;
        Subscribe(typMember(), s, RequestResubscribe);
        if (TProjektTyp* type = typObject()) {
            Subscribe(type->zahlungstypMember(), s, RequestResubscribe);
            value = type->zahlungstypObject();
        }
        SetReference(member, value);
    });
}

// Four sources in falling order: the project's own condition, the customer's, the type's, and the
// setting "DebiKondition". Each is subscribed to only once it is reached. Example: if the customer
// has a condition, a change at the type does not touch this member, but clearing the customer's
// condition resubscribes and then brings in the type.
void TProjekt::DeriveDebiKondition(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? DebiKonditionSubscriber_.get() : nullptr;
    Subscribe(xDebiKonditionMember(), s, RequestResubscribe);
    TKernObject* value = xDebiKonditionObject();
    if (!value) {
        Subscribe(KundeMember(), s, RequestResubscribe);
        // A customer that is not a TAdresseintrag has no condition to offer here, and the search
        // goes on with the type.
        if (auto* customer = dynamic_cast<TAdresseintrag*>(KundeObject())) {
            Subscribe(customer->xDebiKonditionMember(), s, RequestResubscribe);
            value = customer->xDebiKonditionObject();
        }
    }
    if (!value) {
        Subscribe(typMember(), s, RequestResubscribe);
        if (TProjektTyp* type = typObject()) {
            Subscribe(type->DebiKonditionMember(), s, RequestResubscribe);
            value = type->DebiKonditionMember()->GetKernObject();
        }
    }
    if (!value) value = GetObjectProperty("DebiKondition", s);
    SetReference(member, value);
}

void TProjekt::DeriveRechnungsadresse(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? RechnungsadresseSubscriber_.get() : nullptr;
    projekte::OwnOrInherited(xRechnungsadresseMember(), static_cast<TKernObjectReference*>(member), s, [&] {
        Subscribe(KundeMember(), s, RequestResubscribe);
        // Without a billing address of its own the project bills its customer. The member is null
        // only if there is no customer either.
        SetReference(member, KundeObject());
    });
}

void TProjekt::DeriveAuslagenWeiterleiten(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? AuslagenWeiterleitenSubscriber_.get() : nullptr;
    projekte::OwnOrInherited(xAuslagenWeiterleitenMember(), AuslagenWeiterleitenMember(), s, [&] {
        bool value = false;
        // Asks the effective billing address, so a project without one of its own follows its
        // customer's flag. Without any address the answer is false.
        Subscribe(RechnungsadresseMember(), s, RequestResubscribe);
        if (auto* address = dynamic_cast<TAbstractAdresseintrag*>(RechnungsadresseMember()->GetKernObject())) {
            Subscribe(address->AuslagenWeiterleitenMember(), s, RequestReevaluate);
            value = IsTrue(address->AuslagenWeiterleitenMember());
        }
        AuslagenWeiterleitenMember()->SetAsBoolean(value);
    });
}

void TProjekt::DeriveResourcePlanPhases(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? ResourcePlanPhasesSubscriber_.get() : nullptr;
    projekte::OwnOrInherited(xResourcePlanPhasesMember(), ResourcePlanPhasesMember(), s, [&] {
        // Only the value 1 of the setting turns phase planning on, and it counts only while the
        // project has no choice of its own.
        ResourcePlanPhasesMember()->SetAsBoolean(GetIntegerProperty("ResourcePlanEbene", s) == 1);
    });
}

void TProjekt::DeriveProjektTyp(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? ProjektTypSubscriber_.get() : nullptr;
    Subscribe(typMember(), s, RequestResubscribe);
    // The result is 0 for a productive type, 1 for an unproductive one and 2 for the type whose
    // entry id is "ProjekttypProdukt". A project without a type also gets 0. The entry id is
    // tested first, so the productive flag has no influence on the product type.
    int32_t kind = 0;
    if (TProjektTyp* type = typObject()) {
        Subscribe(type->EintragIDMember(), s, RequestReevaluate);
        Subscribe(type->ProduktivMember(), s, RequestReevaluate);
        if (type->EintragIDMember()->GetAsString() == "ProjekttypProdukt") kind = 2;
        else kind = IsTrue(type->ProduktivMember()) ? 0 : 1;
    }
    ProjektTypMember()->SetAsInteger(kind);
}

void TProjekt::DeriveKundenAdressName(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? KundenAdressNameSubscriber_.get() : nullptr;
    Subscribe(KundeMember(), s, RequestResubscribe);
    // Any customer object supplies the name through its text form. The outside address name is
    // read only when no customer is set, even if the customer's text turns out empty.
    if (TKernObject* customer = KundeObject()) {
        customer->SubscribeToStringRepresentation(1, s, RequestReevaluate);
        KundenAdressNameMember()->SetAsString(customer->GetStringRepresentation(1));
    } else {
        Subscribe(ExtAdressNameMember(), s, RequestReevaluate);
        KundenAdressNameMember()->SetAsString(ExtAdressNameMember()->GetAsString());
    }
}

void TProjekt::DeriveKundenAdressText(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? KundenAdressTextSubscriber_.get() : nullptr;
    Subscribe(KundeMember(), s, RequestResubscribe);
    // Unlike the name above, the text needs a customer that is an address. A customer of another
    // class is passed over and the outside address text is used.
    if (auto* customer = dynamic_cast<TAbstractAdresseintrag*>(KundeObject())) {
        Subscribe(customer->AdresstextMember(), s, RequestReevaluate);
        KundenAdressTextMember()->SetAsString(customer->AdresstextMember()->GetAsString());
    } else {
        Subscribe(ExtAdressTextMember(), s, RequestReevaluate);
        KundenAdressTextMember()->SetAsString(ExtAdressTextMember()->GetAsString());
    }
}

void TProjekt::DeriveExtAdressName(TKernElement*, bool subscribe) {
    ExtAdressNameMember()->SetAsString(ExternalAddress(this, subscribe ? ExtAdressNameSubscriber_.get() : nullptr).FullName);
}

void TProjekt::DeriveExtAdressText(TKernElement*, bool subscribe) {
    ExtAdressTextMember()->SetAsString(ExternalAddress(this, subscribe ? ExtAdressTextSubscriber_.get() : nullptr).Adresstext);
}

void TProjekt::DeriveRechnungsAdressText(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? RechnungsAdressTextSubscriber_.get() : nullptr;
    // The order is the reverse of that in the customer members: here the outside address text
    // comes first, and the billing address is asked only when that text is empty.
    Subscribe(ExtAdressTextMember(), s, RequestReevaluate);
    std::string text = ExtAdressTextMember()->GetAsString();
    if (text.empty()) {
        Subscribe(RechnungsadresseMember(), s, RequestResubscribe);
        if (auto* address = dynamic_cast<TAbstractAdresseintrag*>(RechnungsadresseMember()->GetKernObject())) {
            Subscribe(address->AdresstextMember(), s, RequestReevaluate);
            text = address->AdresstextMember()->GetAsString();
        }
    }
    RechnungsAdressTextMember()->SetAsString(text);
}

namespace {
// Supplies the salutation or the closing formula for invoices. It chooses between the outside and
// the billing address by the same test as the invoice address text, so that the letter greets the
// party it is addressed to.
std::string LetterText(TProjekt* p, TKernSubscriber* s, bool salutation) {
    Subscribe(p->ExtAdressTextMember(), s, RequestReevaluate);
    if (!p->ExtAdressTextMember()->GetAsString().empty()) {
        const TExternalAddress ext = ExternalAddress(p, s);
        // Once the outside address has a text, its salutation is used even if that is empty. There
        // is no mixing with the billing address.
        return salutation ? ext.Briefanrede : ext.Grussformel;
    }
    Subscribe(p->RechnungsadresseMember(), s, RequestResubscribe);
    auto* address = dynamic_cast<TAdresseintrag*>(p->RechnungsadresseMember()->GetKernObject());
    // Only a TAdresseintrag carries salutation and closing formula. Another kind of billing
    // address gives an empty text here, although its address text may still appear on the invoice.
    if (!address) return std::string();
    TKernAttribute* m = salutation ? static_cast<TKernAttribute*>(address->BriefanredeMember())
                                   : static_cast<TKernAttribute*>(address->GrussformelMember());
    Subscribe(m, s, RequestReevaluate);
    return m->GetStringRepresentation(1);
}
}  // namespace

void TProjekt::DeriveRechnungsBriefanrede(TKernElement*, bool subscribe) {
    RechnungsBriefanredeMember()->SetAsString(LetterText(this, subscribe ? RechnungsBriefanredeSubscriber_.get() : nullptr, true));
}

void TProjekt::DeriveRechnungsGrussFormel(TKernElement*, bool subscribe) {
    RechnungsGrussFormelMember()->SetAsString(LetterText(this, subscribe ? RechnungsGrussFormelSubscriber_.get() : nullptr, false));
}

void TProjekt::DeriveSummeOffeneLeistungen(TKernElement*, bool subscribe) {
    // The sums of open items read a single list. The totals further down pass the open and the
    // billed list together, so moving an entry from one to the other with its amounts unchanged
    // leaves a total the same.
    SummeOffeneLeistungenMember()->SetAsCurrency(SumOf({OffeneLeistungenMember()}, "WertExt", subscribe ? SummeOffeneLeistungenSubscriber_.get() : nullptr));
}
void TProjekt::DeriveSummeOffeneSpesen(TKernElement*, bool subscribe) {
    SummeOffeneSpesenMember()->SetAsCurrency(SumOf({OffeneSpesenMember()}, "WertExt", subscribe ? SummeOffeneSpesenSubscriber_.get() : nullptr));
}
void TProjekt::DeriveSummeOffeneVorschuesse(TKernElement*, bool subscribe) {
    // Advances are added up by what is still open of each, not by the amount originally paid.
    SummeOffeneVorschuesseMember()->SetAsCurrency(SumOf({VorschuesseMember()}, "BetragOffen", subscribe ? SummeOffeneVorschuesseSubscriber_.get() : nullptr));
}
void TProjekt::DeriveSumWertExt(TKernElement*, bool subscribe) {
    SumWertExtMember()->SetAsCurrency(SumOf({OffeneLeistungenMember(), VerrechneteLeistungenMember()}, "WertExt", subscribe ? SumWertExtSubscriber_.get() : nullptr));
}
void TProjekt::DeriveSumLeistungWertInt(TKernElement*, bool subscribe) {
    SumLeistungWertIntMember()->SetAsCurrency(SumOf({OffeneLeistungenMember(), VerrechneteLeistungenMember()}, "WertInt", subscribe ? SumLeistungWertIntSubscriber_.get() : nullptr));
}
void TProjekt::DeriveSumLeistungWertKosten(TKernElement*, bool subscribe) {
    SumLeistungWertKostenMember()->SetAsCurrency(SumOf({OffeneLeistungenMember(), VerrechneteLeistungenMember()}, "WertKosten", subscribe ? SumLeistungWertKostenSubscriber_.get() : nullptr));
}
void TProjekt::DeriveSumSpesenWert(TKernElement*, bool subscribe) {
    SumSpesenWertMember()->SetAsCurrency(SumOf({OffeneSpesenMember(), VerrechneteSpesenMember()}, "WertExt", subscribe ? SumSpesenWertSubscriber_.get() : nullptr));
}
void TProjekt::DerivesumKostenSpesen(TKernElement*, bool subscribe) {
    sumKostenSpesenMember()->SetAsCurrency(SumOf({OffeneSpesenMember(), VerrechneteSpesenMember()}, "WertKosten", subscribe ? sumKostenSpesenSubscriber_.get() : nullptr));
}
void TProjekt::DerivesumAuslagenWert(TKernElement*, bool subscribe) {
    sumAuslagenWertMember()->SetAsCurrency(SumOf({offeneAuslagenMember(), verrechneteAuslagenMember()}, "WertExt", subscribe ? sumAuslagenWertSubscriber_.get() : nullptr));
}
void TProjekt::DerivesumKostenAuslagen(TKernElement*, bool subscribe) {
    sumKostenAuslagenMember()->SetAsCurrency(SumOf({offeneAuslagenMember(), verrechneteAuslagenMember()}, "WertKosten", subscribe ? sumKostenAuslagenSubscriber_.get() : nullptr));
}

void TProjekt::DeriveSumWertExtRech(TKernElement*, bool subscribe) {
    // Counts open as well as billed services, but only those that refer to an invoice. An open
    // service already placed on an invoice is therefore included.
    SumWertExtRechMember()->SetAsCurrency(SumOf({OffeneLeistungenMember(), VerrechneteLeistungenMember()}, "WertExt",
                                                subscribe ? SumWertExtRechSubscriber_.get() : nullptr, OnInvoice));
}

void TProjekt::DeriveSumSpesenWertRech(TKernElement*, bool subscribe) {
    SumSpesenWertRechMember()->SetAsCurrency(SumOf({OffeneSpesenMember(), VerrechneteSpesenMember()}, "WertExt",
                                                   subscribe ? SumSpesenWertRechSubscriber_.get() : nullptr, OnInvoice));
}

// The service sums by phase and invoice, read from the stored rows after
// the save that reads make; the sums of before go.
void TProjekt::DeriveLeistSums(TKernElement*, bool subscribe) {
    SaveBeforeReading();
    TKernObjectList* list = LeistSumsMember();
    // The previous result objects are deleted and not merely taken off the list, because the
    // processor creates a new set on every run and the old ones would otherwise pile up.
    DeleteListedObjects(list);
    // The processor gets only a plain pointer to this list, so the list must live until Execute
    // has finished. It is declared before the processor and is thus destroyed after it.
    std::unique_ptr<TKernObjectList> self(TKernObjectList::CreateTypedList(GetKernSystem(), TProjekt::StaticClass()));
    self->AddKernObject(this);
    TGroupProcessor processor;
    processor.ProjektList = self.get();
    processor.NoConversion = true;
    processor.SetGroupBy("PHASE,RECHNUNG");
    processor.Execute();
    processor.SortResult(list);
    if (TQorSession* session = glbProjekt::Session()) {
        // The flag is cleared before it is subscribed to. The other way round, this write could
        // itself signal a change to the subscriber just registered. When someone sets the flag
        // again later, that change causes the sums to be read anew.
        session->LeistSumsOutOfDateMember()->SetAsBoolean(false);
        Subscribe(session->LeistSumsOutOfDateMember(), subscribe ? LeistSumsSubscriber_.get() : nullptr,
                  RequestReevaluate);
    }
}

void TProjekt::DeriveSumMinutenInt(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? SumMinutenIntSubscriber_.get() : nullptr;
    // Minutes are added in 64 bits and narrowed only when they are stored in the 32-bit member.
    // Services without minutes are skipped: 90, null and 30 give 120.
    int64_t minutes = 0;
    for (TKernMultiLink* list : {OffeneLeistungenMember(), VerrechneteLeistungenMember()}) {
        WatchMember(list, s, RequestResubscribe);
        list->EnsureRange(0, list->Count() - 1);
        for (int i = 0; i < list->Count(); ++i)
            if (auto* service = dynamic_cast<TLeistung*>(list->GetKernObject(i))) {
                Subscribe(service->MinutenIntMember(), s, RequestReevaluate);
                if (!service->MinutenIntMember()->IsNull()) minutes += service->MinutenIntMember()->GetAsInteger();
            }
    }
    SumMinutenIntMember()->SetAsInteger(static_cast<int32_t>(minutes));
}

void TProjekt::DerivePlanMinutenInt(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? PlanMinutenIntSubscriber_.get() : nullptr;
    projekte::OwnOrInherited(xPlanMinutenIntMember(), PlanMinutenIntMember(), s, [&] {
        int64_t minutes = 0;
        // Only if the project has no plan minutes of its own are those of the granted and closed
        // top-level phases added. Phases without a figure are skipped, and the result is then 0 at
        // the least intended reading, not null.
        ForPlannedPhases(this, s, [&](TProjektPhase* phase) {
            Subscribe(phase->PlanMinutenIntMember(), s, RequestReevaluate);
            if (!phase->PlanMinutenIntMember()->IsNull()) minutes += phase->PlanMinutenIntMember()->GetAsInteger();
        });
        PlanMinutenIntMember()->SetAsInteger(static_cast<int32_t>(minutes));
    });
}

void TProjekt::DerivePlanWertExt(TKernElement*, bool subscribe) {
    PlanAmount(this, xPlanWertExtMember(), PlanWertExtMember(), "PlanWertExt", subscribe ? PlanWertExtSubscriber_.get() : nullptr);
}
void TProjekt::DerivePlanWertInt(TKernElement*, bool subscribe) {
    PlanAmount(this, xPlanWertIntMember(), PlanWertIntMember(), "PlanWertInt", subscribe ? PlanWertIntSubscriber_.get() : nullptr);
}
void TProjekt::DerivePlanSpesenWert(TKernElement*, bool subscribe) {
    PlanAmount(this, xPlanSpesenWertMember(), PlanSpesenWertMember(), "PlanSpesenWert", subscribe ? PlanSpesenWertSubscriber_.get() : nullptr);
}
void TProjekt::DeriveplanKostenLeistung(TKernElement*, bool subscribe) {
    PlanAmount(this, xPlanKostenLeistungMember(), planKostenLeistungMember(), "PlanKostenLeistung", subscribe ? planKostenLeistungSubscriber_.get() : nullptr);
}
void TProjekt::DeriveplanKostenAuslagen(TKernElement*, bool subscribe) {
    PlanAmount(this, xPlanKostenAuslagenMember(), planKostenAuslagenMember(), "PlanKostenAuslagen", subscribe ? planKostenAuslagenSubscriber_.get() : nullptr);
}
void TProjekt::DeriveplanAuslagenWert(TKernElement*, bool subscribe) {
    PlanAmount(this, xPlanAuslagenWertMember(), planAuslagenWertMember(), "PlanAuslagenWert", subscribe ? planAuslagenWertSubscriber_.get() : nullptr);
}
void TProjekt::DeriveplanKostenSpesen(TKernElement*, bool subscribe) {
    PlanAmount(this, xPlanKostenSpesenMember(), planKostenSpesenMember(), "PlanKostenSpesen", subscribe ? planKostenSpesenSubscriber_.get() : nullptr);
}

void TProjekt::DeriveAllePhasen(TKernElement* member, bool subscribe) {
    auto* list = static_cast<TKernObjectList*>(member);
    list->Clear();
    // A fresh set for each derivation. It travels through the whole recursion, so a phase is
    // recognised again on whichever level it turns up.
    std::set<TKernObject*> seen;
    AddPhases(PhasenMember(), list, subscribe ? AllePhasenSubscriber_.get() : nullptr, seen);
}

void TProjekt::Derivebearbeiter(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? bearbeiterSubscriber_.get() : nullptr;
    auto* list = static_cast<TKernObjectList*>(member);
    list->Clear();
    TKernMultiLink* links = BearbeiterlinksMember();
    WatchMember(links, s, RequestResubscribe);
    for (int i = 0; i < links->Count(); ++i)
        if (auto* link = dynamic_cast<TBearbeiterLink*>(links->GetKernObject(i))) {
            Subscribe(link->BearbeiterMember(), s, RequestResubscribe);
            TProjektbearbeiter* employee = link->BearbeiterObject();
            // An employee with several links to the project appears once, at the place of his
            // first link. Links without an employee are left out.
            if (employee && !list->Includes(employee)) list->AddKernObject(employee);
        }
}

void TProjekt::DeriveBearbeiterlink(TKernElement* member, bool subscribe) {
    auto* list = static_cast<TKernObjectList*>(member);
    list->Clear();
    TKernMultiLink* links = BearbeiterlinksMember();
    // Only ids are copied here and no link object is looked at, so watching the list itself is
    // enough. A change inside a link does not alter the result.
    WatchMember(links, subscribe ? BearbeiterlinkSubscriber_.get() : nullptr, RequestReevaluate);
    for (int i = 0; i < links->Count(); ++i) list->AddId(links->GetObjectId(i));
}

void TProjekt::DeriveTaetigkeiten(TKernElement* member, bool subscribe) {
    // The number selects the kind of entry types: 0 for activities, 1 for expense types and 2 for
    // outlay types, as the two methods below show.
    projekte::FillEntryTypes(this, nullptr, member, 0, subscribe ? TaetigkeitenSubscriber_.get() : nullptr);
}
void TProjekt::DeriveSpesentypen(TKernElement* member, bool subscribe) {
    projekte::FillEntryTypes(this, nullptr, member, 1, subscribe ? SpesentypenSubscriber_.get() : nullptr);
}
void TProjekt::DeriveAuslagetypen(TKernElement* member, bool subscribe) {
    projekte::FillEntryTypes(this, nullptr, member, 2, subscribe ? AuslagetypenSubscriber_.get() : nullptr);
}

// ------------------------------------------------------------ access

bool TProjekt::HasManagerAccess(TProjektbearbeiter* user, TKernSubscriber* subscriber) {
    // The grounds are tested from broad to narrow: administrators and supervisors pass at once,
    // then come those who hold the manager right and have a tie to this project, last the team
    // leaders. Each test subscribes to what it reads before it can return, so a refusal is worked
    // out again when one of the grounds comes into being.
    if (!user) return false;
    if (user->HasClassRight(kRightAdmin, nullptr, "", false, subscriber) ||
        user->HasClassRight(kRightSupervisor, nullptr, "", false, subscriber))
        return true;
    Subscribe(projektleiterMember(), subscriber, RequestResubscribe);
    Subscribe(HBMember(), subscriber, RequestResubscribe);
    Subscribe(HBStvMember(), subscriber, RequestResubscribe);
    TProjektbearbeiter* leiter = projektleiterObject();
    TProjektbearbeiter* hb = HBObject();
    TProjektbearbeiter* hbStv = HBStvObject();
    // The manager right alone is not enough. The user must also be the project leader or in HB or
    // HBStv, or stand in for the leader, or be an administrator of the project type.
    if (user->HasClassRight(kRightManager, nullptr, "", false, subscriber)) {
        if (user == leiter || user == hb || user == hbStv) return true;
        if (leiter) {
            Subscribe(leiter->StellvertreterMember(), subscriber, RequestResubscribe);
            // Only the deputy of the project leader counts here. The deputies of the employees in
            // HB and HBStv get no access by that road.
            if (leiter->StellvertreterObject() == user) return true;
        }
        Subscribe(typMember(), subscriber, RequestResubscribe);
        if (TProjektTyp* type = typObject()) {
            TKernMultiLink* links = type->bearbeiterlinksMember();
            WatchMember(links, subscriber, RequestResubscribe);
            for (int i = 0; i < links->Count(); ++i) {
                auto* link = dynamic_cast<TProjekttypBearbeiterLink*>(links->GetKernObject(i));
                if (!link) continue;
                Subscribe(link->bearbeiterMember(), subscriber, RequestResubscribe);
                Subscribe(link->IsAdminMember(), subscriber, RequestReevaluate);
                // The link must name this user and carry the administrator flag. A plain
                // assignment to the project type gives no manager access, though it does count in
                // ProjektbearbeiterIsAssigned.
                if (link->bearbeiterObject() == user && IsTrue(link->IsAdminMember())) return true;
            }
        }
    }
    // This ground does not need the manager right: whoever has the team leader right over one of
    // the three people gets access to the project. Empty posts are skipped.
    for (TProjektbearbeiter* employee : {leiter, hb, hbStv})
        if (employee && employee->HasTeamleiterRight(user, subscriber, RequestReevaluate, nullptr)) return true;
    return false;
}

bool TProjekt::HasUserAccess(TProjektbearbeiter* user, TKernSubscriber* subscriber) {
    // Both conditions must hold: the right to record one's own work, and an assignment to this
    // project. The assignment test passes everybody when no assignment is required.
    return user && user->HasClassRight(kRightSelfTracking, nullptr, "", false, subscriber) &&
           ProjektbearbeiterIsAssigned(user, subscriber);
}

bool TProjekt::HasZeiterfasserRight(TQorSession* session, TKernSubscriber* subscriber) {
    if (session) Subscribe(session->LoginMember(), subscriber, RequestResubscribe);
    return HasUserAccess(SessionLogin(session), subscriber);
}

bool TProjekt::ProjektbearbeiterIsAssigned(TProjektbearbeiter* Projektbearbeiter, TKernSubscriber* subscriber,
                                           int32_t requestedEvent) {
    if (!Projektbearbeiter) return false;
    Subscribe(typMember(), subscriber, RequestResubscribe);
    TProjektTyp* type = typObject();
    if (type) Subscribe(type->BearbeiterZuordnungMember(), subscriber, requestedEvent);
    // Assignment matters only if the system setting or the project type asks for it. If neither
    // does, every employee counts as assigned. Example: setting off and type flag on means the
    // links decide; both off means true straight away.
    if (!GetBoolProperty("UseBearbeiterLinkForSecurity", subscriber, requestedEvent) &&
        (!type || !IsTrue(type->BearbeiterZuordnungMember())))
        return true;
    // A link to the project type is enough and covers all projects of that type. Only if there is
    // none does the project's own list of employees decide.
    TKernMultiLink* typeLinks = Projektbearbeiter->projekttyplinksMember();
    WatchMember(typeLinks, subscriber, RequestResubscribe);
    for (int i = 0; i < typeLinks->Count(); ++i)
        if (auto* link = dynamic_cast<TProjekttypBearbeiterLink*>(typeLinks->GetKernObject(i))) {
            Subscribe(link->projekttypMember(), subscriber, RequestResubscribe);
            if (type && link->projekttypObject() == type) return true;
        }
    TKernObjectList* assigned = bearbeiterMember();
    WatchMember(assigned, subscriber, requestedEvent);
    return assigned->Includes(Projektbearbeiter);
}

TBearbeiterLink* TProjekt::FindBearbeiterLink(TProjektbearbeiter* bearbeiter) {
    TKernMultiLink* links = BearbeiterlinksMember();
    for (int i = 0; i < links->Count(); ++i)
        if (auto* link = dynamic_cast<TBearbeiterLink*>(links->GetKernObject(i)))
            if (link->BearbeiterObject() == bearbeiter) return link;
    return nullptr;
}

void TProjekt::AddBearbeiter(TProjektbearbeiter* bearb) {
    // Adding somebody who is already linked changes nothing, and neither does a null employee.
    // QorMemberChanged can therefore call this on every change of a post without creating double
    // links.
    if (!bearb || FindBearbeiterLink(bearb)) return;
    auto* link = static_cast<TBearbeiterLink*>(GetKernSystem()->CreateNewObjectByExpressionName("BearbeiterLink"));
    link->SetBearbprojekteObject(this);
    link->SetBearbeiterObject(bearb);
}

void TProjekt::RemoveBearbeiter(TProjektbearbeiter* bearb) {
    if (TBearbeiterLink* link = FindBearbeiterLink(bearb)) link->DeleteEintrag();
}

namespace {
using projekte::EntryKind;

// The member of the project that an entry of the kind inherits.
TxonString* KostenstelleOf(TProjekt* p, int kind) {
    // Maps the kind of entry to the project's effective member, in which the fallback to the type
    // is already done. Other kinds have no such member and give null. ErtragskontoOf below uses
    // the same mapping for the revenue accounts.
    return kind == kEntryKindServices   ? p->KostenstelleLeistungenMember()
           : kind == kEntryKindExpenses ? p->KostenstelleSpesenMember()
           : kind == kEntryKindOutlays  ? p->KostenstelleAuslagenMember()
                                        : nullptr;
}
TxonString* ErtragskontoOf(TProjekt* p, int kind) {
    return kind == kEntryKindServices   ? p->ErtragskontoLeistungenMember()
           : kind == kEntryKindExpenses ? p->ErtragskontoSpesenMember()
           : kind == kEntryKindOutlays  ? p->ErtragsKontoAuslagenMember()
                                        : nullptr;
}
}  // namespace

std::string TProjekt::KostenstelleFor(TProjektEintrag* RequestingObject) {
    return TextOf(KostenstelleOf(this, EntryKind(RequestingObject)));
}

void TProjekt::SubscribeToKostenstelleFor(TProjektEintrag* RequestingObject, TKernSubscriber* Subscriber, bool Resubscribe) {
    // Must choose the member exactly as KostenstelleFor does, otherwise the subscriber would
    // listen to a member other than the one whose value it shows. Both go through KostenstelleOf
    // for that reason, and the revenue account pair does the same.
    Subscribe(KostenstelleOf(this, EntryKind(RequestingObject)), Subscriber,
              Resubscribe ? RequestResubscribe : RequestReevaluate);
}

std::string TProjekt::ErtragskontoFor(TProjektEintrag* RequestingObject) {
    return TextOf(ErtragskontoOf(this, EntryKind(RequestingObject)));
}

void TProjekt::SubscribeToErtragskontoFor(TProjektEintrag* RequestingObject, TKernSubscriber* Subscriber, bool Resubscribe) {
    Subscribe(ErtragskontoOf(this, EntryKind(RequestingObject)), Subscriber,
              Resubscribe ? RequestResubscribe : RequestReevaluate);
}

// ------------------------------------------------------------ life cycle

void TProjekt::InitializeNew() {
    TUserEintrag::InitializeNew();
    ActiveProjectsOutOfDate();
    AktivMember()->SetAsBoolean(true);
    TKernSystem* system = GetKernSystem();
    // The first active rate step by Idx.
    TTarifstufe* step = nullptr;
    TKernClass* steps = system->GetClassByExpressionName("Tarifstufe");
    for (int i = 0; i < steps->Count(); ++i) {
        auto* s = dynamic_cast<TTarifstufe*>(steps->GetKernObject(i));
        if (!s || !IsTrue(s->AktivMember())) continue;
        // The comparison is strict, so of two active steps with the same Idx the first one met
        // stays. Example: steps with Idx 3 active, 1 inactive and 2 active give the one with 2.
        if (!step || s->IdxMember()->GetAsInteger() < step->IdxMember()->GetAsInteger()) step = s;
    }
    // If no step is active the project starts without one, and CheckIsValid reports it until
    // somebody chooses one.
    SetTarifstufeObject(step);
    SetWaehrungObject(TWaehrung::GetLeitwaehrung());
    if (TBALanguage* current = CurrentLanguageAttribute(system)) SpracheMember()->Assign(current);
    SetxMWSTTypObject(nullptr);
    RechUseSpesenMember()->SetAsBoolean(true);
    if (TProjektbearbeiter* login = CurrentLogin()) SetprojektleiterObject(login);
    const int32_t forwarding = GetIntegerProperty("DefaultVerrechnungsartAuslagenProjekt");
    // Null means "follow the billing address", see DeriveAuslagenWeiterleiten. So 0 leaves the
    // choice to the address, 2 fixes it to true, and other values such as 1 fix it to false.
    if (forwarding == 0) xAuslagenWeiterleitenMember()->SetToNull();
    else xAuslagenWeiterleitenMember()->SetAsBoolean(forwarding == 2);
    // The type comes after currency and language because the reaction to a change of type may
    // replace both with the type's own. Set in the other order, the defaults would overwrite what
    // the type prescribes.
    SettypObject(TProjektTyp::GetDefault());
    // The override members must start as null, not as zero. A zero would count as an own value: a
    // new project would take a rate of 0 instead of the type's, and a plan figure of 0 instead of
    // the sum of its phases.
    for (TBACurrency* m : {xAnsatzExtMember(), xAnsatzKostenMember(), xAnsatzBearbeiterMember(), xTagespauschaleExtMember(),
                           xPlanWertExtMember(), xPlanWertIntMember(), xPlanSpesenWertMember(), xPlanAuslagenWertMember(),
                           xPlanKostenLeistungMember(), xPlanKostenSpesenMember(), xPlanKostenAuslagenMember()})
        m->SetToNull();
    xPlanMinutenIntMember()->SetToNull();
    xResourcePlanPhasesMember()->SetToNull();
}

namespace {

// Writes only when there is something to clear. The reactions in QorMemberChanged set each other's
// members, and skipping needless writes is what lets such a chain come to rest.
void SetNull(TKernAttribute* m) {
    if (!m->IsNull()) m->SetToNull();
}

void SetBool(TBABoolean* m, bool value) {
    // Null is tested before the value is compared, so an option that was never set does get its
    // value written, even if that value is false.
    if (m->IsNull() || m->GetAsBoolean() != value) m->SetAsBoolean(value);
}

}  // namespace

void TProjekt::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TUserEintrag::QorMemberChanged(Session, Sender);
    if (!Sender) return;
    if (Sender == xPasswordFibuMember()) {
        ProtectStoredPassword(xPasswordFibuMember());
    } else if (Sender == CodeMember()) {
        projekte::UpperCaseCode(CodeMember());
    } else if (Sender == WaehrungMember()) {
        TWaehrung* currency = WaehrungObject();
        // Only invoices that are not yet billed follow the new currency. A billed one keeps the
        // currency it was issued in, and DoCheckRight refuses to let the currency be changed once
        // such an invoice exists.
        TKernMultiLink* invoices = RechnungenMember();
        for (int i = 0; i < invoices->Count(); ++i)
            if (auto* invoice = dynamic_cast<TRechnung*>(invoices->GetKernObject(i)))
                if (!IsTrue(invoice->VerrechnetMember())) invoice->SetWaehrungObject(currency);
        TKernMultiLink* open = OffeneLeistungenMember();
        open->EnsureRange(0, open->Count() - 1);
        // The services hear of the change only after this reaction: their
        // currency is derived again first, so that they are re-rated in the
        // new one (its rate table and rounding).
        for (int i = 0; i < open->Count(); ++i)
            if (auto* service = dynamic_cast<TLeistung*>(open->GetKernObject(i)))
                service->WaehrungMember()->SetDeriverState(KernDeriverSubscriptionsOutOfDate);
        for (int i = 0; i < open->Count(); ++i)
            if (auto* service = dynamic_cast<TLeistung*>(open->GetKernObject(i))) projekte::RerateAutomatically(service);
    } else if (Sender == KundeMember()) {
        // Taking over the customer's name overwrites the description already there, and that is
        // why it depends on a setting. Removing the customer leaves the description as it is.
        if (TKernObject* customer = KundeObject(); customer && GetBoolProperty("AutoSetProjektBeschrieb"))
            BeschriebMember()->SetAsString(customer->GetStringRepresentation(1));
    } else if (Sender == ExtAdressReferenzMember()) {
        if (GetBoolProperty("UseExtAdressen") && GetBoolProperty("AutoSetProjektBeschrieb"))
            BeschriebMember()->SetAsString(GetAdressLinkObj(ExtAdressReferenzMember()->GetAsString()).FullName);
    } else if (Sender == projektleiterMember() || Sender == HBMember() || Sender == HBStvMember() ||
               Sender == SekrMember()) {
        // Whoever gets one of these posts is also assigned to the project, so that he passes the
        // assignment test. The person who held the post before stays assigned, as nothing here
        // removes a link. An emptied post passes null, which AddBearbeiter ignores.
        AddBearbeiter(dynamic_cast<TProjektbearbeiter*>(static_cast<TKernObjectReference*>(Sender)->GetKernObject()));
    } else if (Sender == AktivMember()) {
        if (IsTrue(AktivMember())) {
            TProjektbearbeiter* login = CurrentLogin();
            // The stamp shows the short code of the login, or the name if there is no code,
            // followed by the time. It is written on activation only, so a deactivated project
            // still shows who activated it last.
            std::string who = login ? login->KuerzelMember()->GetAsString() : std::string();
            if (login && who.empty()) who = login->NameMember()->GetAsString();
            AktiviererMember()->SetAsString(Format(Translate("%s, %s"), {who, DateTimeToStr(Now())}));
        }
        // Runs on deactivation as well, because the session's list of active projects changes in
        // both directions.
        ActiveProjectsOutOfDate();
    }
    // The amount and the percentage of an invoice option exclude each other;
    // the option follows whether either is set.
    auto exclusive = [](TBACurrency* set, TBACurrency* other, TBABoolean* option) {
        // Example: the discount is 10 percent and an amount of 50 is entered. The percentage is
        // cleared and the option is on. If clearing triggers the reaction for the percentage, that
        // one finds its own value null, leaves the amount alone and finds the option already on,
        // so nothing more is written.
        if (!set->IsNull()) SetNull(other);
        SetBool(option, !set->IsNull() || !other->IsNull());
    };
    if (Sender == RechPauschalSpesenBetragMember())
        exclusive(RechPauschalSpesenBetragMember(), RechPauschalSpesenProzentMember(), RechPauschalSpesenMember());
    if (Sender == RechPauschalSpesenProzentMember())
        exclusive(RechPauschalSpesenProzentMember(), RechPauschalSpesenBetragMember(), RechPauschalSpesenMember());
    if (Sender == RechRabattBetragMember()) exclusive(RechRabattBetragMember(), RechRabattProzentMember(), RechRabattMember());
    if (Sender == RechRabattProzentMember()) exclusive(RechRabattProzentMember(), RechRabattBetragMember(), RechRabattMember());
    // Switching an option off clears both of its values, so no forgotten figure is left behind it.
    // Switching it on writes nothing, and the user enters the amount or percentage afterwards.
    if (Sender == RechRabattMember() && !IsTrue(RechRabattMember())) {
        SetNull(RechRabattProzentMember());
        SetNull(RechRabattBetragMember());
    }
    if (Sender == RechPauschalSpesenMember() && !IsTrue(RechPauschalSpesenMember())) {
        SetNull(RechPauschalSpesenBetragMember());
        SetNull(RechPauschalSpesenProzentMember());
    }
    // The flat amount has no percentage beside it, so the option simply follows whether an amount
    // is set. An amount of 0 counts as set.
    if (Sender == RechPauschalBetragMember()) SetBool(RechPauschalMember(), !RechPauschalBetragMember()->IsNull());
    if (Sender == RechPauschalMember() && !IsTrue(RechPauschalMember())) SetNull(RechPauschalBetragMember());
    if (Sender == typMember())
        if (TProjektTyp* type = typObject()) {
            // The type's currency is taken only while the project has no invoices, because a
            // change of currency would also convert the open invoices and re-rate the services.
            // The language has no such effect and is taken whenever the type has one.
            if (type->waehrungObject() && RechnungenMember()->Count() == 0) SetWaehrungObject(type->waehrungObject());
            if (!type->SpracheMember()->IsNull()) SpracheMember()->Assign(type->SpracheMember());
        }
}

void TProjekt::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName, TKernSubscriber* subscriber,
                            bool& isFinal, bool& result) {
    // Names are compared in upper case, so entries added to the two lists below must be in upper
    // case too, or they will not match.
    const std::string name = text::UpperCase(memberName);
    result = false;
    // The accounting password is never read through a member.
    if (right == kRightRead && (name == "PASSWORDFIBU" || name == "XPASSWORDFIBU")) {
        isFinal = true;
        return;
    }
    // Even a project manager gets no right from here to write these two members directly. This
    // test must stand before the manager branch, which would otherwise grant it.
    if (right == kRightWrite && (name == "AKTIV" || name == "AKTIVIERER")) {
        // stays false
    } else if (HasProjektleiterRight(session, subscriber)) {
        // Managers get every right on every member that reached this point, apart from the
        // currency lock at the end.
        result = true;
    } else if (!HasZeiterfasserRight(session, subscriber) &&
               !(SessionLogin(session) &&
                 SessionLogin(session)->HasClassRight(kRightTrackingController, nullptr, "", false, subscriber))) {
        result = (right == kRightRead && name == "CODE") || name == "ISVALID";
    } else {
        // For people who record time on the project and for tracking controllers: these lists may
        // be read and written, since adding an entry writes to its list. The members in the second
        // set may only be read, and the rest, such as rates and sums, gives no right here.
        static const std::set<std::string> kEntries = {"OFFENELEISTUNGEN", "OFFENESPESEN", "OFFENEAUSLAGEN", "PENDENZEN"};
        static const std::set<std::string> kReadable = {
            "CODE",     "ISVALID",        "PROJEKTNUMMER", "BESCHRIEB", "BETREFFEND",  "AKTIV",      "BEMERKUNG",
            "RECHNUNGSINTERVALL", "PROJEKTTYP", "SPRACHE", "KUNDENADRESSTEXT", "TAETIGKEITEN", "SPESENTYPEN",
            "AUSLAGETYPEN", "RECHNUNGSADRESSE", "MWSTTYP", "MWSTSATZ", "MWSTCODE", "DOKPFAD", "TYP", "PROJEKTLEITER",
            "HB",       "HBSTV",          "SEKR",          "KUNDE",     "XRECHNUNGSADRESSE", "ZAHLUNGSTYP", "WAEHRUNG",
            "PHASEN",   "ALLEPHASEN",     "TARIFSTUFE"};
        result = ((right == kRightRead || right == kRightWrite) && kEntries.count(name)) ||
                 (right == kRightRead && kReadable.count(name));
    }
    // Stands after the branches so that it also takes the right away from managers and
    // administrators. Once an invoice is billed, the project must keep the currency of that
    // invoice.
    if (result && right == kRightWrite && name == "WAEHRUNG" && HasBilledInvoice(this, subscriber)) {
        result = false;
        isFinal = true;
    }
}

bool TProjekt::DoCheckCreate(TQorSession* session, TKernSubscriber* subscriber, bool& IsFinal) {
    TProjektbearbeiter* login = SessionLogin(session);
    // Without a login the refusal is marked as final. With a login, the supervisor or the manager
    // right is enough to create a project.
    if (!login) {
        IsFinal = true;
        return false;
    }
    return login->HasClassRight(kRightSupervisor, nullptr, "", false, subscriber) ||
           login->HasClassRight(kRightManager, nullptr, "", false, subscriber);
}

bool TProjekt::CheckMemberVisible(const std::string& memberName) {
    const std::string name = text::UpperCase(memberName);
    if (name == "MWSTTYPLEISTUNGEN" || name == "MWSTCODELEISTUNGEN" || name == "MWSTSATZLEISTUNGEN") return false;
    return TUserEintrag::CheckMemberVisible(memberName);
}

bool TProjekt::CheckLinkMember(const std::string& membName, TKernObject* newValue, int32_t opType, bool raiseException) {
    // The inherited check goes first, and its refusal stands. The tests after it can only refuse
    // more.
    if (!TUserEintrag::CheckLinkMember(membName, newValue, opType, raiseException)) return false;
    const std::string name = text::UpperCase(membName);
    auto refuse = [&](const char* text) { return projekte::Refuse(this, "CheckLinkMember", raiseException, text); };
    auto assigned = [&](TKernObject* entry) {
        auto* employee = entry ? dynamic_cast<TKernObjectReference*>(entry->FindMemberByName("bearbeiter")) : nullptr;
        auto* user = employee ? dynamic_cast<TProjektbearbeiter*>(employee->GetKernObject()) : nullptr;
        // Entries without an employee, or of a type that has no such member, are let through. Only
        // an employee who is known and not assigned leads to a refusal.
        return !user || ProjektbearbeiterIsAssigned(user);
    };
    if (opType == 1) {
        if (name == "OFFENELEISTUNGEN" && !assigned(newValue))
            return refuse("Leistung kann nicht zugeordnet werden, da der Bearbeiter nicht diesem Projekt angehört.");
        if (name == "OFFENESPESEN" && !assigned(newValue))
            return refuse("Speseneintrag kann nicht zugeordnet werden, da der Bearbeiter nicht diesem Projekt angehört.");
        if (name == "OFFENEAUSLAGEN" && !assigned(newValue))
            return refuse("Auslage kann nicht zugeordnet werden, da der Bearbeiter nicht diesem Projekt angehört.");
    }
    // These three refusals do not look at opType, so any change to a billed list that asks this
    // check is turned down, whichever operation it is.
    if (name == "VERRECHNETELEISTUNGEN") return refuse("Verrechnete Leistungen dürfen beim Projekt nicht entfernt werden.");
    if (name == "VERRECHNETESPESEN") return refuse("Verrechnete Spesen dürfen beim Projekt nicht entfernt werden.");
    if (name == "VERRECHNETEAUSLAGEN") return refuse("Verrechnete Auslagen dürfen beim Projekt nicht entfernt werden.");
    // Replacing the rate step by another one is allowed, only leaving the project without one is
    // not.
    if (name == "TARIFSTUFE" && !newValue) return refuse("Tarifstufe darf nicht entfernt werden.");
    return true;
}

bool TProjekt::CheckDelete(bool raiseException, TKernObjectList* originator) {
    auto refuse = [&](const char* text) {
        if (raiseException) throw ExonBusinessRuleError(this, "CheckDelete", nullptr, Translate(text));
        return false;
    };
    if (!CheckRight(glbProjekt::Session(), kRightDelete)) return refuse("Keine Berechtigung zum Löschen des Projekts.");
    // An active project can still be deleted if newlyCreatedBy is set. Without this exception a
    // project just begun could not be discarded, since InitializeNew makes it active.
    if (IsTrue(AktivMember()) && !newlyCreatedByMember()->GetObjectId())
        return refuse("Ein aktives Projekt kann nicht gelöscht werden.");
    // Open and billed entries of all kinds block the deletion, and one is enough. The inherited
    // check comes last, once the project's own rules are met.
    for (int kind = 0; kind < kEntryKindCount; ++kind)
        if (projekte::OpenEntries(this, kind)->Count() > 0 || projekte::BilledEntries(this, kind)->Count() > 0)
            return refuse("Das Projekt enthält Einträge und kann darum nicht gelöscht werden.");
    return TUserEintrag::CheckDelete(raiseException, originator);
}

bool TProjekt::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber, bool Resubscribe) {
    bool valid = TUserEintrag::CheckIsValid(Messages, Subscriber, Resubscribe);
    if (Resubscribe) {
        Subscribe(CodeMember(), Subscriber, RequestReevaluate);
        for (TKernDirectElement* m : std::initializer_list<TKernDirectElement*>{
                 projektleiterMember(), SpracheMember(), WaehrungMember(), TarifstufeMember()})
            Subscribe(m, Subscriber, RequestResubscribe);
    }
    // Each gap adds its own message and the checks go on, so the user sees all of them at once.
    // Example: a project without leader and currency gives two messages. The result only ever
    // turns to false, so a failure found by the inherited check is kept.
    auto missing = [&](bool absent, const char* text) {
        if (!absent) return;
        Messages.push_back(Translate(text));
        valid = false;
    };
    // A code made up of blanks counts as empty, because it is trimmed before the test.
    missing(text::Trim(CodeMember()->GetAsString()).empty(), "Projekt-Code ist leer");
    missing(!projektleiterObject(), "Projektleiter ist nicht zugeordnet");
    missing(SpracheMember()->IsNull(), "Sprache ist nicht zugeordnet");
    missing(!WaehrungObject(), "Währung ist nicht zugeordnet");
    missing(!TarifstufeObject(), "Tarifstufe ist nicht zugeordnet");
    return valid;
}

TAdresseintrag* TProjekt::GetDefaultAdresse() { return dynamic_cast<TAdresseintrag*>(KundeObject()); }

int32_t TProjekt::GetClassIconIndex() { return 6; }

std::string TProjekt::GetStringRepresentation(int32_t representation) {
    std::string text;
    // The shared routine may supply the text first. Otherwise the project shows its code,
    // whichever representation is asked for.
    if (xonGetStringRep(representation, text)) return text;
    return CodeMember()->GetAsString();
}

void TProjekt::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    // Mirrors GetStringRepresentation: where the shared routine takes over there, it must take
    // over here, and otherwise the code is watched because the code is what is shown.
    if (xonSubscribeToStringRep(subscriber, requestedEvent)) return;
    Subscribe(CodeMember(), subscriber, requestedEvent);
}

TDateTime TProjekt::GetEarliestRechnungsEintrag(TDateTime endDate, TRechnung* rechnung) {
    // Starts at the end date and only ever moves to an earlier day, so without a matching entry or
    // phase the end date itself comes back. Example: end 31 March, a free entry on 5 March, one on
    // 2 March that is on another invoice, and a free flat-rate phase closed on 3 March give 3
    // March.
    TDateTime result = endDate;
    auto lower = [&](TDateTime day) {
        // Only the whole part of the values is compared, so a different time on the same day does
        // not replace the earlier result.
        if (static_cast<int64_t>(day) < static_cast<int64_t>(result)) result = day;
    };
    // Counts what is free or already on the given invoice, so an invoice being worked on again
    // still finds its own entries. With a null invoice only free entries and phases count.
    auto onNoneOr = [rechnung](TKernObject* invoice) { return !invoice || invoice == rechnung; };
    for (int kind = 0; kind < kEntryKindCount; ++kind) {
        TKernMultiLink* open = projekte::OpenEntries(this, kind);
        open->EnsureRange(0, open->Count() - 1);
        for (int i = 0; i < open->Count(); ++i) {
            auto* entry = dynamic_cast<TProjektEintrag*>(open->GetKernObject(i));
            if (!entry || !entry->IsVerrechenbar()) continue;
            auto* invoice = dynamic_cast<TKernObjectReference*>(entry->FindMemberByName("Rechnung"));
            if (onNoneOr(invoice ? invoice->GetKernObject() : nullptr)) lower(entry->DatumMember()->GetAsDate());
        }
    }
    TKernObjectList* phases = AllePhasenMember();
    for (int i = 0; i < phases->Count(); ++i) {
        auto* phase = dynamic_cast<TProjektPhase*>(phases->GetKernObject(i));
        // A flat-rate phase is dated by its closing day, so it must be closed and have that date.
        // One flat rate, be it for services, expenses or outlays, is enough.
        if (!phase || !IsTrue(phase->AbgeschlossenMember()) || phase->AbschlussDatumMember()->IsNull()) continue;
        if (!IsTrue(phase->PauschalMember()) && !IsTrue(phase->PauschalSpesenMember()) &&
            !IsTrue(phase->PauschalAuslagenMember()))
            continue;
        if (onNoneOr(phase->RechnungObject())) lower(phase->AbschlussDatumMember()->GetAsDate());
    }
    return result;
}

// ------------------------------------------------------------ internal billing

namespace {

// Internal billing changes entries that only an administrator may bill; the
// right is checked before the system context lets the operation pass.
void RequireInternalBillingRight(TProjekt* projekt, const char* operation) {
    TProjektbearbeiter* login = CurrentLogin();
    // Throws before anything has been changed, and does so as well when nobody is logged in.
    if (!login || !login->HasClassRight(kRightAdmin, nullptr, "", false, nullptr))
        throw ExonMemberRightError(projekt, operation, projekt, operation);
}

}  // namespace

void TProjekt::EintraegeMakeVerrechnet(TDateTime vonDatum, TDateTime bisDatum, bool hasVonDatum, bool hasBisDatum) {
    RequireInternalBillingRight(this, "EintraegeMakeVerrechnet");
    // A local object that lives until the method returns and so covers all three kinds. It must
    // come after the right check, which has to judge the real login.
    TSystemContext context(*glbProjekt::Session());
    for (const char* kind : {"Leistungen", "Spesen", "Auslagen"})
        DoIntVerrechnung(vonDatum, bisDatum, hasVonDatum, hasBisDatum, kind, true);
}

void TProjekt::EintraegeMakeOffen(TDateTime vonDatum, TDateTime bisDatum, bool hasVonDatum, bool hasBisDatum) {
    RequireInternalBillingRight(this, "EintraegeMakeOffen");
    TSystemContext context(*glbProjekt::Session());
    for (const char* kind : {"Leistungen", "Spesen", "Auslagen"})
        DoIntVerrechnung(vonDatum, bisDatum, hasVonDatum, hasBisDatum, kind, false);
}

void TProjekt::DoIntVerrechnung(TDateTime VonDatum, TDateTime BisDatum, bool hasVonDatum, bool hasBisDatum,
                                const std::string& baseLinkName, bool verrechnen) {
    const TSqlHelper& sql = SqlHelper();
    std::string condition = "(1=1)";
    // Without dates the condition holds for every row. A single date leaves the other side open,
    // and the given day itself is included: up to 31 March also takes the entries dated 31 March.
    if (hasVonDatum && hasBisDatum) condition = "(" + sql.BetweenDates("datum", VonDatum, BisDatum) + ")";
    else if (hasBisDatum) condition = "(datum <= " + sql.QuotedDate(BisDatum) + ")";
    else if (hasVonDatum) condition = "(datum >= " + sql.QuotedDate(VonDatum) + ")";
    // The entries come from the list they are to leave: "Offene" plus the kind when billing,
    // "Verrechnete" plus the kind when reopening. The kind names passed by the two callers are
    // therefore part of the member names.
    auto* source = dynamic_cast<TKernMultiLink*>(FindMemberByName((verrechnen ? "Offene" : "Verrechnete") + baseLinkName));
    if (!source) return;
    const int kind = baseLinkName == "Leistungen" ? 0 : baseLinkName == "Spesen" ? 1 : 2;
    TKernSystem* system = GetKernSystem();
    std::vector<int32_t> ids;
    {
        // Only the ids are kept, and the list of found objects ends with this block. The loop
        // below then works from a fixed set of numbers while the entries themselves move from one
        // list to the other.
        TKernObjectList found(system);
        source->FetchBySQLCondition(&found, condition, "");
        for (int i = 0; i < found.Count(); ++i) ids.push_back(KernDbValueOf(found.GetObjectId(i)));
    }
    // Loaded objects of the batch that are stored and unchanged leave memory.
    auto unload = [system](int32_t dbId) {
        TKernDefaultObjectId* id = dbId >= 0 ? TKernDefaultObjectId::FindId(system, dbId) : nullptr;
        TKernObject* object = id ? id->GetKernObject() : nullptr;
        // Changed objects stay in memory, since unloading them would lose what has not been saved.
        // Ids below zero are not looked up at all.
        if (object && !KernIsDirtyState(object->GetPersistenceState())) id->Unload();
    };
    // Works in batches so that a project with many entries does not have to be held in memory as a
    // whole. Example: with a batch size of 100, 250 ids are handled as 0 to 99, 100 to 199 and 200
    // to 249.
    for (size_t start = 0; start < ids.size(); start += kIdsPerStatement) {
        const size_t end = std::min(ids.size(), start + kIdsPerStatement);
        std::vector<TKernObject*> counterparts;
        for (size_t i = start; i < end; ++i) {
            auto* entry = dynamic_cast<TProjektEintrag*>(TKernDefaultObjectId::FindOrCreateId(system, ids[i])->EnsureKernObject());
            // Entries on an invoice are left alone in both directions, because their state belongs
            // to that invoice and not to internal billing.
            if (!entry || OnInvoice(entry)) continue;
            // An entry below a flat-rate phase of its kind is billed with the
            // phase, an ancestor's flag included.
            if (TProjektPhase* phase = projekte::PhaseOf(entry); phase && phase->GetPauschalFromParent(kind)) continue;
            if (TProjektEintrag* counterpart = verrechnen ? entry->MakeVerrechnet() : entry->MakeOffen())
                counterparts.push_back(counterpart);
        }
        // The save must come before the unloading, which passes over objects that are still
        // changed. The ids of the counterparts are also read only after it, and unload ignores
        // those below zero.
        GetSyncManager().UpdateDatabase();
        std::vector<int32_t> stored;
        for (TKernObject* counterpart : counterparts) stored.push_back(KernDbValueOf(counterpart->GetId()));
        for (size_t i = start; i < end; ++i) unload(ids[i]);
        // The counterparts are unloaded as well as the source entries. Otherwise each batch would
        // leave its new objects behind and memory would grow with the number of entries after all.
        for (int32_t id : stored) unload(id);
    }
}
}  // namespace kalmor
