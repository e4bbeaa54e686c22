// Expense and outlay types: creation without values per unit; their links
// to phases with values per unit, plans and the sums of the phase's entries
// of the type, rights and validity; the link type that shows the expense
// types of a phase.
#include "business/BusinessClasses.h"
#include "business/addresses/BAdressen.h"
#include "business/links/LinkRoles.h"
#include "business/users/BUsers.h"
#include "foundation/CurrencyMath.h"
#include "foundation/TranslationManager.h"
#include "kern/KernMultiLink.h"

namespace kalmor {
namespace {

void SetNull(std::initializer_list<TKernAttribute*> members) {
    for (TKernAttribute* m : members) m->SetToNull();
}

// The phase end of a link of an expense or outlay type.
TKernSingleLink* PhaseEndOf(TAuslageBaseTypPhaseLink* link) {
    if (auto* s = dynamic_cast<TSpesenTypPhaseLink*>(link)) return s->PhasenMember();
    return static_cast<TAuslageTypPhaseLink*>(link)->PhasenMember();
}

// The type an expense or outlay records.
TKernSingleLink* TypeEndOf(TKernObject* entry) {
    if (auto* s = dynamic_cast<TSpesen*>(entry)) return s->typMember();
    if (auto* a = dynamic_cast<TAuslage*>(entry)) return a->typMember();
    return nullptr;
}

// Adds the member of each entry of the link's phase (open, then billed; not
// those of sub-phases) that records the link's type, in exact fixed point;
// 0 without a phase or a type.
Currency SumOverEntries(TAuslageBaseTypPhaseLink* link, TxonCurrency* (TAuslageBase::*member)() const,
                        TKernSubscriber* subscriber) {
    TKernSingleLink* phaseEnd = PhaseEndOf(link);
    TKernSingleLink* typeEnd = link->LinkEnd();
    WatchMember(phaseEnd, subscriber, RequestResubscribe);
    WatchMember(typeEnd, subscriber, RequestResubscribe);
    auto* phase = dynamic_cast<TProjektPhase*>(phaseEnd->GetKernObject());
    TKernObject* type = typeEnd->GetKernObject();
    Currency sum;
    if (!phase || !type) return sum;
    TKernObjectList* entries = dynamic_cast<TSpesenTypPhaseLink*>(link) ? phase->SpesenMember() : phase->AuslagenMember();
    WatchMember(entries, subscriber, RequestResubscribe);
    for (int i = 0; i < entries->Count(); ++i) {
        auto* entry = dynamic_cast<TAuslageBase*>(entries->GetKernObject(i));
        TKernSingleLink* entryType = entry ? TypeEndOf(entry) : nullptr;
        if (!entryType) continue;
        WatchMember(entryType, subscriber, RequestResubscribe);
        if (entryType->GetKernObject() != type) continue;
        TxonCurrency* value = (entry->*member)();
        WatchMember(value, subscriber, RequestReevaluate);
        if (!value->IsNull()) sum = curr::Add(sum, value->GetAsCurrency());
    }
    return sum;
}

// The validity of a phase link: the inherited checks, then the type.
bool CheckTypeOfLink(bool valid, TKernSingleLink* type, const char* missing, std::vector<std::string>& messages,
                     TKernSubscriber* subscriber, bool resubscribe) {
    if (resubscribe) WatchMember(type, subscriber, RequestResubscribe);
    if (type->GetObjectId()) return valid;
    messages.push_back(Translate(missing));
    return false;
}

}  // namespace

// ------------------------------------------------------------------ types

void TAuslageBaseTyp::InitializeNew() {
    TProjektEintragsTyp::InitializeNew();
    SetNull({WertProEinheitIntMember(), WertProEinheitExtMember(), WertProEinheitKostenMember(), MarginMember()});
}

int32_t TSpesentyp::GetClassIconIndex() { return 15; }

int32_t TAuslageTyp::GetClassIconIndex() { return 49; }

// ---------------------------------------------------------- phase links

void TAuslageBaseTypPhaseLink::InitializeNew() {
    TProjekteintragstypPhaseLink::InitializeNew();
    VerrechenbarMember()->SetAsBoolean(true);
    SetNull({WertProEinheitExtMember(), WertProEinheitIntMember(), WertProEinheitKostenMember(), MarginMember()});
}

void TAuslageTypPhaseLink::InitializeNew() {
    TAuslageBaseTypPhaseLink::InitializeNew();
    SetNull({minPlanWertAuslagenMember(), maxPlanWertAuslagenMember(), minPlanKostenAuslagenMember(),
             maxPlanKostenAuslagenMember()});
}

// Rights after the inherited ones, unless those are final: reading is open;
// a link without phase may be attached to one; on a top-level phase of a
// project the project leader decides; otherwise an expense-type link is
// refused and an outlay-type link keeps the inherited answer. The rights
// entries refine what is not final.
void TAuslageBaseTypPhaseLink::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                                            TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    TProjekteintragstypPhaseLink::DoCheckRight(session, right, memberName, subscriber, isFinal, result);
    if (isFinal) return;
    if (right == kRightRead) {
        result = true;
        return;
    }
    TKernSingleLink* phaseEnd = PhaseEndOf(this);
    WatchMember(phaseEnd, subscriber, RequestResubscribe);
    auto* phase = dynamic_cast<TProjektPhase*>(phaseEnd->GetKernObject());
    if (!phase && memberName == "PHASEN") {
        result = true;
        return;
    }
    if (phase) {
        WatchMember(phase->ProjektMember(), subscriber, RequestResubscribe);
        if (TProjekt* projekt = phase->ProjektObject()) {
            result = projekt->HasProjektleiterRight(session, subscriber);
            return;
        }
    }
    if (dynamic_cast<TSpesenTypPhaseLink*>(this)) result = false;
}

// The string representation of the type at the link's type end.
void TAuslageBaseTypPhaseLink::DeriveName(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? NameSubscriber_.get() : nullptr;
    TKernSingleLink* end = LinkEnd();
    WatchMember(end, s, RequestResubscribe);
    TKernObject* type = end->GetKernObject();
    if (type && s) type->SubscribeToStringRepresentation(1, s, RequestReevaluate);
    NameMember()->SetAsString(type ? type->GetStringRepresentation(1) : std::string());
}

void TAuslageBaseTypPhaseLink::DeriveSumWertInt(TKernElement*, bool subscribe) {
    SumWertIntMember()->SetAsCurrency(
        SumOverEntries(this, &TAuslageBase::WertIntMember, subscribe ? SumWertIntSubscriber_.get() : nullptr));
}

void TAuslageBaseTypPhaseLink::DeriveSumWertExt(TKernElement*, bool subscribe) {
    SumWertExtMember()->SetAsCurrency(
        SumOverEntries(this, &TAuslageBase::WertExtMember, subscribe ? SumWertExtSubscriber_.get() : nullptr));
}

void TAuslageBaseTypPhaseLink::DeriveSumKosten(TKernElement*, bool subscribe) {
    SumKostenMember()->SetAsCurrency(
        SumOverEntries(this, &TAuslageBase::WertKostenMember, subscribe ? SumKostenSubscriber_.get() : nullptr));
}

bool TSpesenTypPhaseLink::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber, bool Resubscribe) {
    const bool valid = TAuslageBaseTypPhaseLink::CheckIsValid(Messages, Subscriber, Resubscribe);
    return CheckTypeOfLink(valid, SpesentypenMember(), "Spesentypzuordnung ohne Spesentyp", Messages, Subscriber, Resubscribe);
}

TKernObject* TSpesenTypPhaseLink::ModifOwner() { return PhasenObject(); }

TKernSingleLink* TSpesenTypPhaseLink::LinkEnd() { return SpesentypenMember(); }

int32_t TSpesenTypPhaseLink::GetClassIconIndex() { return 15; }

bool TAuslageTypPhaseLink::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber, bool Resubscribe) {
    const bool valid = TAuslageBaseTypPhaseLink::CheckIsValid(Messages, Subscriber, Resubscribe);
    return CheckTypeOfLink(valid, AuslagetypenMember(), "Auslagentypzuordnung ohne Auslagentyp", Messages, Subscriber,
                           Resubscribe);
}

TKernObject* TAuslageTypPhaseLink::ModifOwner() { return PhasenObject(); }

TKernSingleLink* TAuslageTypPhaseLink::LinkEnd() { return AuslagetypenMember(); }

int32_t TAuslageTypPhaseLink::GetClassIconIndex() { return 49; }

// ---------------------------------------------------------------- link type

void TSpesenTypPhaseLinkTyp::InitializeRollen() {
    SetWrapperRoles(this,
                    {.Bezeichnung = "Spesentypen", .EintraegeExp = "spesentypphaselink", .TargetClassName = "SpesentypPhaseLink",
                     .CanCreateTarget = true, .ShowContainer = true, .AlwaysCreateContainer = true, .PersistentIcon = 15,
                     .OrderIdx = 200},
                    {.Bezeichnung = "Phasen", .EintraegeExp = "phasen", .TargetClassName = "Projektphase",
                     .LinkPartnerExp = "", .ShowContainer = false});
}

}  // namespace kalmor
