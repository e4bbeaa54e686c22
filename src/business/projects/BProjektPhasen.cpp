// Project phases: the phase tree and its states, the flat-rate life cycle,
// the phase's rights and link checks, the lookups of entry forms and rate
// determination, and the link types that show a phase's associations.
#include <algorithm>
#include <set>
#include <string>

#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/addresses/BAdressen.h"
#include "business/common/qorSessionAccess.h"
#include "business/core/BusinessClassSupport.h"
#include "business/core/SystemContext.h"
#include "business/projects/BProjekte.h"
#include "business/common/IconModule.h"
#include "business/common/glbProjekt.h"
#include "business/common/ObjectValues.h"
#include "business/common/SettingsByName.h"
#include "business/links/LinkRoles.h"
#include "business/users/BUsers.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "platform/DateTime.h"

namespace kalmor {

using projekte::IsTrue;

namespace {

// Looks at the phase's own three flags only. A flat rate that comes from a phase further up is
// found by projekte::FlatRatePhaseOf.
bool AnyPauschal(TProjektPhase* phase) {
    return IsTrue(phase->PauschalMember()) || IsTrue(phase->PauschalSpesenMember()) ||
           IsTrue(phase->PauschalAuslagenMember());
}

// The sub-phases of a phase, depth first, each before its own sub-phases.
void AddDescendants(TProjektPhase* phase, TKernObjectList* result, TKernSubscriber* subscriber,
                    std::set<TProjektPhase*>& seen) {
    // The caller must put the starting phase into `seen`, or a circular tree would list it as its
    // own descendant. A null subscriber gives a one-off list without subscriptions.
    TKernMultiLink* subs = phase->SubPhasenMember();
    WatchMember(subs, subscriber, RequestResubscribe);
    for (int i = 0; i < subs->Count(); ++i) {
        auto* sub = dynamic_cast<TProjektPhase*>(subs->GetKernObject(i));
        // A phase is entered in `seen` before its own sub-phases are visited, which ends the
        // recursion in a circle. For a phase with the sub-phases B and C, where B has D, the
        // result is B, D, C.
        if (!sub || !seen.insert(sub).second) continue;
        result->AddKernObject(sub);
        AddDescendants(sub, result, subscriber, seen);
    }
}

// Collects the descendants first and calls `f` afterwards, so `f` may change the phases without
// disturbing the walk. The starting phase is not passed to `f`; callers that want it call `f` on
// it themselves.
template <class F>
void ForEachDescendant(TProjektPhase* phase, F f) {
    TKernObjectList list(phase->GetKernSystem());
    std::set<TProjektPhase*> seen{phase};
    AddDescendants(phase, &list, nullptr, seen);
    for (int i = 0; i < list.Count(); ++i) f(static_cast<TProjektPhase*>(list.GetKernObject(i)));
}

// One more than the highest index among the siblings: 1, 2 and 5 give 6, an empty list gives 1,
// and gaps are not filled. The phase itself is left out because it may already be in the list when
// this is called, and its old index must not count.
int32_t NextOrderIdx(TKernMultiLink* siblings, TProjektPhase* self) {
    int32_t highest = 0;
    for (int i = 0; i < siblings->Count(); ++i) {
        auto* p = dynamic_cast<TProjektPhase*>(siblings->GetKernObject(i));
        if (p && p != self) highest = std::max(highest, p->orderIdxMember()->GetAsInteger());
    }
    return highest + 1;
}

// Keeps a date that was entered earlier, so going through a status a second time does not move the
// date of the first time.
void SetDateIfNull(TBADate* date, TDateTime day) {
    if (date->IsNull()) date->SetAsDate(day);
}

// The open entries of the kind on the phase and its descendants are not
// recorded afterwards any more.
void ClearNacherfasst(TProjektPhase* phase, int kind) {
    auto clear = [kind](TProjektPhase* p) {
        TKernMultiLink* open = projekte::OpenEntries(p, kind);
        for (int i = 0; i < open->Count(); ++i)
            if (auto* entry = dynamic_cast<TProjektEintrag*>(open->GetKernObject(i)))
                if (IsTrue(entry->nacherfasstMember())) entry->nacherfasstMember()->SetAsBoolean(false);
    };
    // ForEachDescendant leaves out the phase it starts from, so that one needs its own call.
    clear(phase);
    ForEachDescendant(phase, clear);
}

// The open entries of the kind on the phase leave their invoice; the flag of
// the kind goes off on every descendant.
void TakeOverFlatRate(TProjektPhase* phase, int kind) {
    // Only the phase's own entries leave their invoice here, not those of the sub-phases. The
    // reference is looked up by name, and an entry without a member of that name is skipped.
    TKernMultiLink* open = projekte::OpenEntries(phase, kind);
    for (int i = 0; i < open->Count(); ++i)
        if (TKernObject* entry = open->GetKernObject(i))
            if (auto* invoice = dynamic_cast<TKernObjectReference*>(entry->FindMemberByName("Rechnung")))
                invoice->SetKernObject(nullptr);
    // Together with the right check, which refuses a flag below an ancestor that has it, this
    // keeps at most one flag of a kind on the way from a top phase down. Switching a flag off
    // takes nothing over in QorMemberChanged, so the step does not repeat itself further down.
    ForEachDescendant(phase, [kind](TProjektPhase* p) {
        if (IsTrue(projekte::PauschalFlag(p, kind))) projekte::PauschalFlag(p, kind)->SetAsBoolean(false);
    });
}

bool HasEntries(TKernMultiLink* list) { return list->Count() > 0; }

// The phase as the owner of the project's phase-less entries, when it is the
// project's first phase and has no services of its own.
void CollectPhaseLessEntries(TProjektPhase* phase, TProjekt* projekt) {
    // Any other phase in the project ends the step, since it would then be unclear which phase the
    // entries belong to.
    TKernMultiLink* phases = projekt->PhasenMember();
    for (int i = 0; i < phases->Count(); ++i)
        if (phases->GetKernObject(i) != phase) return;
    // Only services count here; expenses or outlays already on the phase do not stop the step.
    if (HasEntries(phase->offeneLeistungenMember()) || HasEntries(phase->verrechneteLeistungenMember())) return;
    for (int kind = 0; kind < kEntryKindCount; ++kind)
        for (TKernMultiLink* list : {projekte::OpenEntries(projekt, kind), projekte::BilledEntries(projekt, kind)}) {
            list->EnsureRange(0, list->Count() - 1);
            for (int i = 0; i < list->Count(); ++i) {
                TKernObject* entry = list->GetKernObject(i);
                auto* link = entry ? dynamic_cast<TKernObjectReference*>(entry->FindMemberByName("phase")) : nullptr;
                // An entry that already has a phase keeps it. Both open and billed entries of each
                // kind pass through here.
                if (link && !link->GetKernObject()) link->SetKernObject(phase);
            }
        }
}

}  // namespace

// ------------------------------------------------------------- TProjektPhase

TProjekt* TProjektPhase::GetProjekt() {
    // Climbs to the top phase and takes the project from there. A sub-phase has no project link of
    // its own, because QorMemberChanged empties it when a parent is set, so code that needs the
    // project of some phase has to ask this method and not ProjektObject.
    std::set<TProjektPhase*> seen;
    TProjektPhase* top = this;
    while (TProjektPhase* parent = top->ParentPhaseObject()) {
        // A phase met for the second time means that the parents form a circle; such a phase has
        // no project.
        if (!seen.insert(top).second) return nullptr;
        top = parent;
    }
    return top->ProjektObject();
}

bool TProjektPhase::GetPauschalFromParent(int32_t eintrType, TKernSubscriber* subscriber, int32_t requestedEvent) {
    // The search starts with this phase itself, so its own flag counts too. A caller that means
    // only the ancestors asks the parent phase, as DoCheckRight does.
    return projekte::FlatRatePhaseOf(this, eintrType, subscriber, requestedEvent) != nullptr;
}

bool TProjektPhase::BearbeiterAssigned(TProjektbearbeiter* Bearbeiter, bool requireActiveLink, TKernSubscriber* subscriber,
                                       int32_t requestedEvent) {
    Subscribe(BearbeiterZuordnungMember(), subscriber, requestedEvent);
    // Without the assignment flag nobody is restricted, and even a missing employee counts as
    // assigned. With the flag set, a missing employee matches no link and the answer is false.
    if (!IsTrue(BearbeiterZuordnungMember())) return true;
    TKernMultiLink* links = BearbeiterPhasenMember();
    // A change in the list of links asks for a new subscription, because other link objects then
    // have to be watched. The values inside a link use the event the caller requested.
    WatchMember(links, subscriber, RequestResubscribe);
    for (int i = 0; i < links->Count(); ++i) {
        auto* link = dynamic_cast<TBearbeiterPhaseLink*>(links->GetKernObject(i));
        if (!link) continue;
        Subscribe(link->BearbeiterMember(), subscriber, requestedEvent);
        if (!Bearbeiter || link->BearbeiterObject() != Bearbeiter) continue;
        // An inactive link does not end the search when an active one is required: a second,
        // active link of the same employee still gives true.
        if (!requireActiveLink) return true;
        Subscribe(link->AktivMember(), subscriber, requestedEvent);
        if (IsTrue(link->AktivMember())) return true;
    }
    return false;
}

// Finds the link that ties an entry type to this phase for one employee. The class of the entry
// type chooses the list; a link naming the employee beats a link without an employee, and within
// each group the newest wins. Links naming somebody else are ignored. Answers nullptr when nothing
// fits.
TUserEintrag* TProjektPhase::GetLinkForEntryType(TProjektEintragsTyp* entrytype, TProjektbearbeiter* bearbeiter,
                                                 TKernSubscriber* subscriber, int32_t requestedEvent) {
    if (!entrytype) return nullptr;
    TKernMultiLink* links = nullptr;
    if (entrytype->InheritsFrom(TTaetigkeit::StaticClass())) links = taetigkeitphaselinkMember();
    else if (entrytype->InheritsFrom(TSpesentyp::StaticClass())) links = spesentypphaselinkMember();
    else if (entrytype->InheritsFrom(TAuslageTyp::StaticClass())) links = auslagetypphaselinkMember();
    if (!links) return nullptr;
    // Without an employee the current login is used. If there is none either, only the links
    // without an employee can match.
    if (!bearbeiter) bearbeiter = CurrentLogin();
    WatchMember(links, subscriber, RequestResubscribe);
    // The entry-type end of a link of the list.
    auto typeEnd = [](TKernObject* link) -> TKernSingleLink* {
        // The three link classes name their type end differently; this brings them to one form so
        // that the loop below can treat them alike.
        if (auto* t = dynamic_cast<TTaetigkeitPhaseLink*>(link)) return t->TaetigkeitenMember();
        if (auto* s = dynamic_cast<TSpesenTypPhaseLink*>(link)) return s->SpesentypenMember();
        if (auto* a = dynamic_cast<TAuslageTypPhaseLink*>(link)) return a->AuslagetypenMember();
        return nullptr;
    };
    TProjekteintragstypPhaseLink* own = nullptr;
    TProjekteintragstypPhaseLink* general = nullptr;
    // The most recently created link: a new one (no database id yet) is
    // newer than every stored one, and of two new ones the later in the list.
    auto newer = [](TKernObject* a, TKernObject* b) {
        if (!b) return true;
        const bool newA = KernIsNewState(a->GetPersistenceState()), newB = KernIsNewState(b->GetPersistenceState());
        // With two new links this answers true for the one looked at later, which is how the later
        // one in the list wins. Of two stored links with the ids 12 and 40, 40 is kept; a new link
        // replaces both.
        if (newA || newB) return newA;
        return KernDbValueOf(a->GetId()) > KernDbValueOf(b->GetId());
    };
    for (int i = 0; i < links->Count(); ++i) {
        auto* link = dynamic_cast<TProjekteintragstypPhaseLink*>(links->GetKernObject(i));
        TKernSingleLink* end = link ? typeEnd(link) : nullptr;
        if (!end) continue;
        Subscribe(end, subscriber, requestedEvent);
        if (end->GetKernObject() != entrytype) continue;
        Subscribe(link->BearbeiterMember(), subscriber, requestedEvent);
        TProjektbearbeiter* linked = link->BearbeiterObject();
        if (!linked) {
            if (newer(link, general)) general = link;
        } else if (linked == bearbeiter) {
            if (newer(link, own)) own = link;
        }
    }
    // The employee's own link wins even when the general one is newer.
    return own ? own : general;
}

// Asks the project for the complete list of types allowed on this phase and looks the type up in
// it, so the rules stay in GetEntryTypeLookup alone. The requested event is ignored; only the
// subscriber is passed on.
bool TProjektPhase::EntryTypeAllowed(TProjektEintragsTyp* entrytype, TProjektbearbeiter* user, TKernSubscriber* subscriber,
                                     int32_t) {
    int32_t kind = -1;
    if (entrytype && entrytype->InheritsFrom(TTaetigkeit::StaticClass())) kind = kEntryKindServices;
    else if (entrytype && entrytype->InheritsFrom(TSpesentyp::StaticClass())) kind = kEntryKindExpenses;
    else if (entrytype && entrytype->InheritsFrom(TAuslageTyp::StaticClass())) kind = kEntryKindOutlays;
    TProjekt* projekt = GetProjekt();
    // A missing type, a type of another class and a phase without a project are refused alike.
    if (kind < 0 || !projekt) return false;
    TKernObjectList allowed(GetKernSystem());
    projekt->GetEntryTypeLookup(kind, this, user, &allowed, subscriber);
    return allowed.Includes(entrytype);
}

// Appends the entries of the given list and of the same list on each sub-phase, the phase's own
// first. `eintrMember` must belong to this phase, as its name is used to find the counterpart
// further down. `resList` is not cleared, which lets the recursion collect into one list.
void TProjektPhase::GetEintraegeFromSubphasen(TKernMultiLink* eintrMember, TKernObjectList* resList, bool auchNacherfasste,
                                              TKernSubscriber* subscriber, int32_t requestedEvent) {
    if (!eintrMember || !resList) return;
    WatchMember(eintrMember, subscriber, RequestResubscribe);
    eintrMember->EnsureRange(0, eintrMember->Count() - 1);
    for (int i = 0; i < eintrMember->Count(); ++i) {
        TKernObject* entry = eintrMember->GetKernObject(i);
        if (!entry) continue;
        if (!auchNacherfasste) {
            // Only entries with the flag set are left out. An object that is no TProjektEintrag
            // has no such flag and is kept.
            auto* late = dynamic_cast<TProjektEintrag*>(entry);
            if (late) Subscribe(late->nacherfasstMember(), subscriber, requestedEvent);
            if (late && IsTrue(late->nacherfasstMember())) continue;
        }
        resList->AddKernObject(entry);
    }
    // The expression name of the member, for instance that of the open services, finds the same
    // list on the sub-phases, so one method serves each kind of entry.
    const std::string name = eintrMember->GetKernMemberRTInfo()->GetExpressionName();
    TKernMultiLink* subs = SubPhasenMember();
    WatchMember(subs, subscriber, RequestResubscribe);
    for (int i = 0; i < subs->Count(); ++i) {
        auto* sub = dynamic_cast<TProjektPhase*>(subs->GetKernObject(i));
        if (!sub || sub == this) continue;
        auto* same = dynamic_cast<TKernMultiLink*>(sub->FindMemberByName(name));
        // A name that leads to no multi link on a sub-phase is a programming error and stops the
        // whole collection instead of giving a partial result.
        if (!same) throw EKernInternal("GetEintraegeFromSubphasen: " + name + " is not a multi link");
        sub->GetEintraegeFromSubphasen(same, resList, auchNacherfasste, subscriber, requestedEvent);
    }
}

void TProjektPhase::InitializeNew() {
    TBudgetEintrag::InitializeNew();
    // Null means "not entered", which differs from a date or a rate of zero: the derived start and
    // end dates then come from the activity links.
    for (TBADate* date : {xStartDatumMember(), xEndDatumMember(), OffertDatumMember(), ErteiltDatumMember(),
                          AbschlussDatumMember(), AbgelehntDatumMember()})
        date->SetToNull();
    for (TBACurrency* rate : {AnsatzExtMember(), AnsatzBearbeiterMember(), AnsatzKostenMember(), TagesPauschaleExtMember()})
        rate->SetToNull();
    // Null lets DeriveAuslagenWeiterleiten take the value of the project; false would be a value
    // of the phase's own.
    xAuslagenWeiterleitenMember()->SetToNull();
    // Written to the stored member, because AktivMember is derived from it.
    xAktivMember()->SetAsBoolean(true);
    verrechenbarMember()->SetAsBoolean(true);
    const int32_t status = GetIntegerProperty("PhasenStatus");
    // A phase that starts as an offer gets today's date as OffertDatum; with any other starting
    // status the date goes to ErteiltDatum.
    StatusMember()->SetAsInteger(status);
    (status != kPhaseStatusAngebot ? ErteiltDatumMember() : OffertDatumMember())->SetAsDate(Today());
    // The four settings are copied once, when the phase is created. A later change of a setting
    // leaves existing phases as they are.
    TaetigkeitenZuordnungMember()->SetAsBoolean(GetBoolProperty("UseTaetigkeitenLinkForPhase"));
    SpesentypenZuordnungMember()->SetAsBoolean(GetBoolProperty("UseSpesenTypenLinkForPhase"));
    AuslagetypenZuordnungMember()->SetAsBoolean(GetBoolProperty("UseAuslageTypenLinkForPhase"));
    BearbeiterZuordnungMember()->SetAsBoolean(GetBoolProperty("UseBearbeiterLinkForPhase"));
}

// Reacts to a changed member by bringing the others into line. Many of these assignments change
// members that have a branch here themselves, for example the status set when a phase is closed,
// so a new branch must be written so that the chain comes to an end.
void TProjektPhase::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TBudgetEintrag::QorMemberChanged(Session, Sender);
    if (!Sender) return;
    // Stands outside the chain below because the sums are out of date when the flag goes on and
    // also when it goes off, while the last branch acts only on a flag that is on.
    if (Sender == PauschalMember())
        if (TQorSession* session = glbProjekt::Session()) session->LeistSumsOutOfDateMember()->SetAsBoolean(true);
    if (Sender == CodeMember()) {
        projekte::UpperCaseCode(CodeMember());
    } else if (Sender == ProjektMember()) {
        // A phase hangs either on a project or on a parent phase: setting one link empties the
        // other. Emptying a link finds no object in its own branch and so does nothing more.
        if (TProjekt* projekt = ProjektObject()) {
            CollectPhaseLessEntries(this, projekt);
            SetParentPhaseObject(nullptr);
            // Comes last, when the phase has its place; the index puts it behind its new siblings.
            orderIdxMember()->SetAsInteger(NextOrderIdx(projekt->PhasenMember(), this));
        }
    } else if (Sender == ParentPhaseMember()) {
        // The reverse of the project branch. The project remains reachable through GetProjekt,
        // which climbs over the new parent.
        if (TProjektPhase* parent = ParentPhaseObject()) {
            SetProjektObject(nullptr);
            orderIdxMember()->SetAsInteger(NextOrderIdx(parent->SubPhasenMember(), this));
        }
    } else if (Sender == offerteMember()) {
        TOfferte* offerte = offerteObject();
        // Only a phase that hangs nowhere yet takes the project of its offer. Setting it runs the
        // project branch above, with the index and the collecting of entries.
        if (offerte && !ProjektObject() && !ParentPhaseObject() && offerte->projektObject())
            SetProjektObject(offerte->projektObject());
        // A closed phase keeps its status whatever the offer says.
        if (offerte && !IsTrue(AbgeschlossenMember())) StatusMember()->SetAsInteger(offerte->StatusMember()->GetAsInteger());
    } else if (Sender == AbgeschlossenMember()) {
        if (IsTrue(AbgeschlossenMember())) {
            // Closing makes the phase and all its descendants inactive, but only the phase itself
            // gets the closed status. The status set here runs the status branch, which fills
            // AbschlussDatum if it is still empty.
            xAktivMember()->SetAsBoolean(false);
            StatusMember()->SetAsInteger(kPhaseStatusAbgeschlossen);
            ForEachDescendant(this, [](TProjektPhase* p) { p->xAktivMember()->SetAsBoolean(false); });
        } else {
            // On reopening, the entries of each flat-rate kind lose their mark as recorded
            // afterwards, on the phase and below it. xAktiv is left as it is.
            for (int kind = 0; kind < kEntryKindCount; ++kind)
                if (IsTrue(projekte::PauschalFlag(this, kind))) ClearNacherfasst(this, kind);
            // The status branch then empties AbschlussDatum, so the next closing gets a new date.
            StatusMember()->SetAsInteger(kPhaseStatusErteilt);
        }
    } else if (Sender == PauschalSpesenMember() || Sender == PauschalAuslagenMember()) {
        if (IsTrue(static_cast<TBABoolean*>(Sender)))
            TakeOverFlatRate(this, Sender == PauschalSpesenMember() ? kEntryKindExpenses : kEntryKindOutlays);
    } else if (Sender == StatusMember()) {
        // Each status fills its own date if that is empty and clears the dates that no longer fit.
        // An order given on 3 May and closed on 9 June keeps both dates; going back to the offer
        // status empties both and leaves only OffertDatum. Other status values leave the dates
        // alone.
        const TDateTime today = Today();
        switch (StatusMember()->GetAsInteger()) {
        case kPhaseStatusAngebot:
            SetDateIfNull(OffertDatumMember(), today);
            for (TBADate* d : {ErteiltDatumMember(), AbgelehntDatumMember(), AbschlussDatumMember()}) d->SetToNull();
            break;
        case kPhaseStatusErteilt:
            SetDateIfNull(ErteiltDatumMember(), today);
            for (TBADate* d : {AbschlussDatumMember(), AbgelehntDatumMember()}) d->SetToNull();
            break;
        case kPhaseStatusAbgeschlossen:
            SetDateIfNull(AbschlussDatumMember(), today);
            AbgelehntDatumMember()->SetToNull();
            break;
        case kPhaseStatusAbgelehnt:
            SetDateIfNull(AbgelehntDatumMember(), today);
            for (TBADate* d : {AbschlussDatumMember(), ErteiltDatumMember()}) d->SetToNull();
            break;
        default:
            break;
        }
    } else if (Sender == PauschalMember()) {
        // Services are handled like the other two kinds, but in a branch of their own, since this
        // sender has already been dealt with once at the top.
        if (IsTrue(PauschalMember())) TakeOverFlatRate(this, kEntryKindServices);
    }
}

// Works in three steps: the role of the login gives a first answer, a few members are opened for
// reading to everybody, and then the state of the phase takes writing and deleting away again. The
// later steps win, so a new restriction belongs at the end.
void TProjektPhase::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                                 TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    TProjektbearbeiter* login = SessionLogin(session);
    TProjekt* projekt = GetProjekt();
    // A phase that has no project yet is open to everybody; otherwise it could not be filled in
    // before it is assigned.
    if (!projekt || (login && login->HasClassRight(kRightSupervisor, nullptr, "", false, subscriber)))
        result = true;
    else
        result = projekt->HasProjektleiterRight(session, subscriber);
    // The names in the sets and comparisons below are in upper case, so the member name has to be
    // brought to the same form first.
    const std::string name = text::UpperCase(memberName);
    static const std::set<std::string> kReadable = {"CODE",       "BESCHREIBUNG", "AKTIV",
                                                    "PROJEKT",    "PARENTLIST",   "SUBLIST",
                                                    "PARENTPHASE", "SPESENTYPENLOOKUP", "AUSLAGETYPENLOOKUP",
                                                    "TAETIGKEITENLOOKUP"};
    if (right == kRightRead && kReadable.count(name)) result = true;
    // Marks the refusal as final as well, so that it is not just a first answer like the one from
    // the role.
    auto refuse = [&] {
        result = false;
        isFinal = true;
    };
    // These rules only narrow a right that the role has granted; they never grant one.
    if (right == kRightWrite && result) {
        Subscribe(AbgeschlossenMember(), subscriber, RequestReevaluate);
        const bool closed = IsTrue(AbgeschlossenMember());
        // A flat-rate flag may go on only while no ancestor has it and no
        // billed entry of its kind exists, and never over a closed
        // descendant that has it.
        auto flagRefused = [&](int kind) {
            TBABoolean* flag = projekte::PauschalFlag(this, kind);
            Subscribe(flag, subscriber, RequestReevaluate);
            if (closed) return true;
            // Looks at billed entries and ancestors only while the flag is off, since they matter
            // only for switching it on. A flag that is on can be switched off in spite of billed
            // entries, as long as the phase is not closed and no closed descendant has the flag.
            if (!IsTrue(flag)) {
                TKernMultiLink* billed = projekte::BilledEntries(this, kind);
                WatchMember(billed, subscriber, RequestReevaluate);
                if (billed->Count() > 0) return true;
                // Asking the parent covers the parent's own flag and all phases above it.
                if (TProjektPhase* parent = ParentPhaseObject())
                    if (parent->GetPauschalFromParent(kind, subscriber)) return true;
            }
            // Switching the flag on would clear it on every descendant through TakeOverFlatRate,
            // and a closed phase must not lose it that way.
            bool closedBelow = false;
            ForEachDescendant(this, [&](TProjektPhase* p) {
                closedBelow = closedBelow || (IsTrue(projekte::PauschalFlag(p, kind)) && IsTrue(p->AbgeschlossenMember()));
            });
            return closedBelow;
        };
        if (name == "ABGESCHLOSSEN") {
            Subscribe(verrechenbarMember(), subscriber, RequestReevaluate);
            Subscribe(RechnungMember(), subscriber, RequestReevaluate);
            // Only a billable phase with a flat rate can be closed. It can be reopened only while
            // it is on no invoice: once RECHNUNG is filled, that link has to be emptied first.
            if (!AnyPauschal(this) || !IsTrue(verrechenbarMember()) || (closed && RechnungObject())) refuse();
        } else if (name == "VERRECHENBAR" || name == "STATUS") {
            if (closed) refuse();
        } else if (name == "PAUSCHAL") {
            if (flagRefused(kEntryKindServices)) refuse();
        } else if (name == "PAUSCHALSPESEN") {
            if (flagRefused(kEntryKindExpenses)) refuse();
        } else if (name == "PAUSCHALAUSLAGEN") {
            if (flagRefused(kEntryKindOutlays)) refuse();
        } else if (name == "RECHNUNG") {
            // The counterpart of the rule for closing: a phase goes on an invoice only with a flat
            // rate and after it was closed.
            if (!AnyPauschal(this) || !closed) refuse();
        }
    }
    // Applies whatever the role said, so even a supervisor cannot delete a billed phase or change
    // the members listed below. Members not in the list stay writable.
    if (right == kRightWrite || right == kRightDelete) {
        Subscribe(verrechnetMember(), subscriber, RequestReevaluate);
        if (IsTrue(verrechnetMember())) {
            static const std::set<std::string> kFrozen = {
                "ABGESCHLOSSEN", "XPLANWERTEXT",  "XPLANSPESENWERT", "XPLANAUSLAGENWERT", "STARTDATUM",
                "ENDDATUM",      "VERRECHENBAR",  "BESCHREIBUNG",    "PAUSCHAL",          "PAUSCHALSPESEN",
                "PAUSCHALAUSLAGEN", "ABSCHLUSSDATUM", "CODE",        "RECHNUNG",          "PROJEKT",
                "BEARBEITERPHASEN", "SUBPHASEN",   "TAETIGKEITPHASELINK", "SPESENTYPPHASELINK",
                "AUSLAGETYPPHASELINK", "PARENTPHASE", "VERRECHNETELEISTUNGEN", "VERRECHNETESPESEN",
                "VERRECHNETEAUSLAGEN"};
            if (right == kRightDelete || kFrozen.count(name)) refuse();
        }
    }
}

// Supervisors and managers may create phases directly. For everybody else the inherited check
// decides, and it is asked about the class TBudgetEintrag, not about the phase class.
bool TProjektPhase::DoCheckCreate(TQorSession* session, TKernSubscriber* subscriber, bool& IsFinal) {
    TProjektbearbeiter* login = SessionLogin(session);
    if (login && (login->HasClassRight(kRightSupervisor, nullptr, "", false, subscriber) ||
                  login->HasClassRight(kRightManager, nullptr, "", false, subscriber)))
        return true;
    return TBudgetEintrag::DoCheckCreateOf(TBudgetEintrag::StaticClass(), session, subscriber, IsFinal);
}

// The checks run from the general to the special: inherited rules, the right to delete, then the
// entries. With `raiseException` the first one that fails throws through Refuse; without it the
// answer is just false.
bool TProjektPhase::CheckDelete(bool raiseException, TKernObjectList* originator) {
    if (!TBudgetEintrag::CheckDelete(raiseException, originator)) return false;
    if (!CheckRight(glbProjekt::Session(), kRightDelete))
        return projekte::Refuse(this, "CheckDelete", raiseException, "Keine Berechtigung zum Löschen der Projektphase.");
    // Open and billed entries of each kind block the deletion alike.
    for (int kind = 0; kind < kEntryKindCount; ++kind)
        if (HasEntries(projekte::OpenEntries(this, kind)) || HasEntries(projekte::BilledEntries(this, kind)))
            return projekte::Refuse(this, "CheckDelete", raiseException,
                                    "Die Projektphase oder deren Subphasen enthalten Einträge und können darum nicht "
                                    "gelöscht werden.");
    return true;
}

// Keeps a phase within its project. The rules compare with GetProjekt and not with the direct
// link, so they hold for sub-phases too.
bool TProjektPhase::CheckLinkMember(const std::string& membName, TKernObject* newValue, int32_t opType,
                                    bool raiseException) {
    if (!TBudgetEintrag::CheckLinkMember(membName, newValue, opType, raiseException)) return false;
    const std::string name = text::UpperCase(membName);
    auto refuse = [&](const char* text) { return projekte::Refuse(this, "CheckLinkMember", raiseException, text); };
    static const char* const kOtherProject = "Eine Projektphase kann nicht einem anderen Projekt zugeordnet werden.";
    static const char* const kNoReference = "Die Referenz einer Projektphase kann nicht gelöscht werden.";
    if (name == "PROJEKT") {
        // The first assignment is free. After that the link can be neither emptied nor moved to
        // another project, but a sub-phase may be given its own project directly and so become a
        // top phase.
        if (TProjekt* current = GetProjekt()) {
            if (!newValue) return refuse(kNoReference);
            if (newValue != current) return refuse(kOtherProject);
        }
    } else if (name == "PARENTPHASE") {
        if (!newValue) return refuse(kNoReference);
        if (newValue == this) return refuse("Projektphase kann nicht sich selbst als Oberphase zugeordnet werden.");
        // Within the project a phase may move below another parent. A new phase without a project
        // may take any parent.
        if (TProjekt* current = GetProjekt()) {
            auto* parent = dynamic_cast<TProjektPhase*>(newValue);
            if (!parent || parent->GetProjekt() != current) return refuse(kOtherProject);
        }
    } else if (name == "RECHNUNG") {
        // An empty value passes, so a phase can be taken off its invoice again.
        auto* invoice = dynamic_cast<TRechnung*>(newValue);
        if (invoice && invoice->ProjektObject() != GetProjekt())
            return refuse("Die Projektphase kann nicht einer Rechnung eines anderen Projekts zugeordnet werden.");
    } else if (name == "OFFERTE") {
        // The status of an offer uses the same codes as the status of a phase; QorMemberChanged
        // copies it over unchanged for that reason.
        auto* offerte = dynamic_cast<TOfferte*>(newValue);
        if (offerte && offerte->StatusMember()->GetAsInteger() == kPhaseStatusAbgeschlossen)
            return refuse("Die Projektphase kann nicht einer abgeschlossenen Offerte zugeordnet werden.");
    }
    return true;
}

// Goes through all checks and collects each message instead of stopping at the first, so a new
// phase without project and code reports both.
bool TProjektPhase::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber, bool Resubscribe) {
    bool valid = TBudgetEintrag::CheckIsValid(Messages, Subscriber, Resubscribe);
    Subscribe(ProjektMember(), Subscriber, RequestResubscribe);
    Subscribe(ParentPhaseMember(), Subscriber, RequestResubscribe);
    Subscribe(CodeMember(), Subscriber, RequestReevaluate);
    if (!ProjektObject() && !ParentPhaseObject()) {
        Messages.push_back("Kein Projekt zugeordnet");
        valid = false;
    }
    // A code made up only of blanks counts as empty.
    if (text::Trim(CodeMember()->GetAsString()).empty()) {
        Messages.push_back("Phasen-Code ist leer");
        valid = false;
    }
    return valid;
}

// Chooses the project or the parent phase for a new phase from the objects it is created in. Any
// other member, or a missing context, gives an empty value.
Variant TProjektPhase::GetMemberDefaultFromContext(TQorSession*, TKernObjectList* context, const std::string& membername,
                                                  TKernObject* instance) {
    if (!context) return Variant();
    const std::string name = text::UpperCase(membername);
    for (int i = 0; i < context->Count(); ++i) {
        TKernObject* o = context->GetKernObject(i);
        if (!o || o == instance) continue;
        const bool phase = o->InheritsFrom(TProjektPhase::StaticClass());
        if (name == "PROJEKT") {
            // A phase found before any project means that a sub-phase is being created: it gets
            // the parent phase and no direct project. With the context phase, project the answer
            // for PROJEKT is empty and the one for PARENTPHASE is the phase.
            if (phase) break;
            if (o->InheritsFrom(TProjekt::StaticClass())) return ObjectToVariant(o);
        } else if (name == "PARENTPHASE" && phase) {
            return ObjectToVariant(o);
        }
    }
    return Variant();
}

std::string TProjektPhase::GetStringRepresentation(int32_t representation) {
    std::string text;
    // A representation supplied by xonGetStringRep takes precedence over the code.
    if (xonGetStringRep(representation, text)) return text;
    const std::string code = CodeMember()->GetAsString();
    // With the project code P100 and the phase code 10 this gives "P100, 10". Without a project
    // only the phase code is left.
    if (representation == 3)
        if (TProjekt* projekt = GetProjekt()) return projekt->CodeMember()->GetAsString() + ", " + code;
    return code;
}

// Must watch what GetStringRepresentation reads. A new value used there needs its subscription
// here, or the shown text would go stale.
void TProjektPhase::SubscribeToStringRepresentation(int32_t representation, TKernSubscriber* subscriber,
                                                    int32_t requestedEvent) {
    if (xonSubscribeToStringRep(subscriber, requestedEvent)) return;
    Subscribe(CodeMember(), subscriber, requestedEvent);
    if (representation != 3) return;
    // GetProjekt makes no subscriptions of its own, so the two links that decide on the project
    // are watched here.
    Subscribe(ProjektMember(), subscriber, RequestResubscribe);
    Subscribe(ParentPhaseMember(), subscriber, RequestResubscribe);
    if (TProjekt* projekt = GetProjekt()) Subscribe(projekt->CodeMember(), subscriber, requestedEvent);
}

std::string TProjektPhase::GetDokPfadRoot(TKernSubscriber* subscriber, int32_t requestedEvent) {
    Subscribe(ProjektMember(), subscriber, RequestResubscribe);
    Subscribe(ParentPhaseMember(), subscriber, RequestResubscribe);
    // The direct holder gives the path: the project for a top phase, the parent phase for a
    // sub-phase. The inherited root applies only when the phase hangs nowhere.
    TUserEintrag* holder = ProjektObject();
    if (!holder) holder = ParentPhaseObject();
    if (!holder) return TBudgetEintrag::GetDokPfadRoot(subscriber, requestedEvent);
    Subscribe(holder->DokPfadMember(), subscriber, requestedEvent);
    return holder->DokPfadMember()->GetAsString();
}

// Answers nullptr when there is no project, when it has no customer, or when the customer is no
// TAdresseintrag.
TAdresseintrag* TProjektPhase::GetDefaultAdresse() {
    TProjekt* projekt = GetProjekt();
    return projekt ? dynamic_cast<TAdresseintrag*>(projekt->KundeObject()) : nullptr;
}

int32_t TProjektPhase::GetClassIconIndex() { return 32; }

int32_t TProjektPhase::CalcIconIndex(TKernSubscriber* subscriber, int32_t requestedEvent) {
    // -1 stands for "nothing chosen yet". An index from the class settings comes first, then the
    // flat rate, then "not billable", and the class icon last.
    int32_t index = -1;
    if (TClassSettings* settings = TClassSettings::FindSettings(ClassType(), subscriber, requestedEvent)) {
        Subscribe(settings->ClassIconIndexMember(), subscriber, requestedEvent);
        if (!settings->ClassIconIndexMember()->IsNull()) index = settings->ClassIconIndexMember()->GetAsInteger();
    }
    if (index < 0) {
        for (TBABoolean* flag : {PauschalMember(), PauschalSpesenMember(), PauschalAuslagenMember(), verrechenbarMember()})
            Subscribe(flag, subscriber, requestedEvent);
        if (AnyPauschal(this)) index = 91;
        else if (!IsTrue(verrechenbarMember())) index = 92;
        else index = GetClassIconIndex();
    }
    const int32_t n = IconBlockSize();
    // An index beyond the block would reach into the icons of another state, so it falls back to
    // the first icon.
    if (n > 0 && index >= n) index = 0;
    Subscribe(AktivMember(), subscriber, requestedEvent);
    Subscribe(IsValidMember(), subscriber, requestedEvent);
    const bool active = IsTrue(AktivMember());
    const bool valid = IsValidMember()->GetAsBoolean();
    // The icons lie in four blocks of n: active and valid, active and invalid, inactive and valid,
    // inactive and invalid. With n = 100 and index 91, an active but invalid phase gets 191 and an
    // inactive valid one 291.
    return index + n * (active ? (valid ? 0 : 1) : (valid ? 2 : 3));
}

// ------------------------------------------------------------ derivations

void TProjektPhase::DeriveAktiv(TKernElement*, bool subscribe) {
    // The code in this file writes xAktiv and reads Aktiv; this derivation is the step between
    // them. A null xAktiv is not passed on as null but as the result of IsTrue.
    if (subscribe) Subscribe(xAktivMember(), AktivSubscriber_.get(), RequestReevaluate);
    AktivMember()->SetAsBoolean(IsTrue(xAktivMember()));
}

// A phase is billed when its parent is, or when it has a flat rate itself and its invoice is
// billed. The parent's value is derived the same way, so one billed flat-rate phase makes
// everything below it billed and, through DoCheckRight, frozen.
void TProjektPhase::Deriveverrechnet(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? verrechnetSubscriber_.get() : nullptr;
    Subscribe(ParentPhaseMember(), s, RequestResubscribe);
    bool billed = false;
    if (TProjektPhase* parent = ParentPhaseObject(); parent && parent != this) {
        Subscribe(parent->verrechnetMember(), s, RequestReevaluate);
        billed = IsTrue(parent->verrechnetMember());
    }
    if (!billed) {
        for (TBABoolean* flag : {PauschalMember(), PauschalSpesenMember(), PauschalAuslagenMember()})
            Subscribe(flag, s, RequestReevaluate);
        // Without a flat rate the invoice link does not count, and it is then not watched either.
        if (AnyPauschal(this)) {
            Subscribe(RechnungMember(), s, RequestResubscribe);
            if (TRechnung* invoice = RechnungObject()) {
                Subscribe(invoice->VerrechnetMember(), s, RequestReevaluate);
                billed = IsTrue(invoice->VerrechnetMember());
            }
        }
    }
    verrechnetMember()->SetAsBoolean(billed);
}

void TProjektPhase::DeriveAuslagenWeiterleiten(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? AuslagenWeiterleitenSubscriber_.get() : nullptr;
    // The function passed here is for the case that the phase has no value of its own. It reads
    // the project at the top and not the parent phase, so a differing value on a phase in between
    // is not handed down.
    projekte::OwnOrInherited(xAuslagenWeiterleitenMember(), AuslagenWeiterleitenMember(), s, [&] {
        Subscribe(ProjektMember(), s, RequestResubscribe);
        Subscribe(ParentPhaseMember(), s, RequestResubscribe);
        bool value = false;
        if (TProjekt* projekt = GetProjekt()) {
            Subscribe(projekt->AuslagenWeiterleitenMember(), s, RequestReevaluate);
            value = IsTrue(projekt->AuslagenWeiterleitenMember());
        }
        AuslagenWeiterleitenMember()->SetAsBoolean(value);
    });
}

namespace {

// The earliest (or latest) date of the activity links of the phase.
void DeriveLinkDate(TProjektPhase* phase, TBADate* own, TBADate* result, bool latest, TKernSubscriber* s) {
    // Watched before the test, so that emptying the entered date brings the links back into play.
    // While a date is entered, the links are neither read nor watched.
    Subscribe(own, s, RequestReevaluate);
    if (!own->IsNull()) {
        result->SetAsDate(own->GetAsDate());
        return;
    }
    TKernMultiLink* links = phase->taetigkeitphaselinkMember();
    WatchMember(links, s, RequestResubscribe);
    bool found = false;
    TDateTime best = 0;
    for (int i = 0; i < links->Count(); ++i) {
        auto* link = dynamic_cast<TTaetigkeitPhaseLink*>(links->GetKernObject(i));
        if (!link) continue;
        TBADate* d = latest ? link->EndDatumMember() : link->StartDatumMember();
        Subscribe(d, s, RequestReevaluate);
        if (d->IsNull()) continue;
        const TDateTime value = d->GetAsDate();
        // `found` is needed because the starting value 0 could otherwise pass for the earliest
        // date. Links without a date are ignored: of the end dates 10 March, none and 5 April the
        // latest is 5 April. If no link has a date, the result is null.
        if (!found || (latest ? value > best : value < best)) best = value;
        found = true;
    }
    if (found) result->SetAsDate(best);
    else result->SetToNull();
}

void FillEntries(TProjektPhase* phase, TKernElement* member, TKernMultiLink* open, TKernMultiLink* billed,
                 TKernSubscriber* s) {
    auto* list = static_cast<TKernObjectList*>(member);
    list->Clear();
    for (TKernMultiLink* source : {open, billed}) {
        // Open entries come first in the result, billed ones after them. Only the object ids are
        // handed on, so the loop does not ask for the entry objects themselves.
        WatchMember(source, s, RequestReevaluate);
        source->EnsureRange(0, source->Count() - 1);
        for (int i = 0; i < source->Count(); ++i) list->AddId(source->GetObjectId(i));
    }
    (void)phase;
}

}  // namespace

void TProjektPhase::DeriveStartDatum(TKernElement*, bool subscribe) {
    DeriveLinkDate(this, xStartDatumMember(), StartDatumMember(), false, subscribe ? StartDatumSubscriber_.get() : nullptr);
}

void TProjektPhase::DeriveEndDatum(TKernElement*, bool subscribe) {
    DeriveLinkDate(this, xEndDatumMember(), EndDatumMember(), true, subscribe ? EndDatumSubscriber_.get() : nullptr);
}

// Climbs from the parent to the top and then turns the order round, so the list starts with the
// top phase. For C below B below A the result is A, B; the phase itself is not in it, and a circle
// ends at the first phase met again.
void TProjektPhase::Deriveparentlist(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? parentlistSubscriber_.get() : nullptr;
    auto* list = static_cast<TKernObjectList*>(member);
    list->Clear();
    std::vector<TProjektPhase*> chain;
    std::set<TProjektPhase*> seen{this};
    Subscribe(ParentPhaseMember(), s, RequestResubscribe);
    for (TProjektPhase* p = ParentPhaseObject(); p && seen.insert(p).second; p = p->ParentPhaseObject()) {
        chain.push_back(p);
        Subscribe(p->ParentPhaseMember(), s, RequestResubscribe);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) list->AddKernObject(*it);
}

void TProjektPhase::Derivesublist(TKernElement* member, bool subscribe) {
    auto* list = static_cast<TKernObjectList*>(member);
    list->Clear();
    // Holding the phase itself from the start keeps it out of its own list when the tree is
    // circular.
    std::set<TProjektPhase*> seen{this};
    AddDescendants(this, list, subscribe ? sublistSubscriber_.get() : nullptr, seen);
}

void TProjektPhase::DeriveLeistungen(TKernElement* member, bool subscribe) {
    FillEntries(this, member, offeneLeistungenMember(), verrechneteLeistungenMember(),
                subscribe ? LeistungenSubscriber_.get() : nullptr);
}

void TProjektPhase::DeriveSpesen(TKernElement* member, bool subscribe) {
    FillEntries(this, member, offeneSpesenMember(), verrechneteSpesenMember(), subscribe ? SpesenSubscriber_.get() : nullptr);
}

void TProjektPhase::DeriveAuslagen(TKernElement* member, bool subscribe) {
    FillEntries(this, member, offeneAuslagenMember(), verrechneteAuslagenMember(),
                subscribe ? AuslagenSubscriber_.get() : nullptr);
}

void TProjektPhase::DeriveTaetigkeitenLookup(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? TaetigkeitenLookupSubscriber_.get() : nullptr;
    // A move of the phase can change its project and with it the allowed types. The links are
    // therefore watched here, before GetProjekt reads them without a subscription. The other two
    // lookups do the same.
    Subscribe(ProjektMember(), s, RequestResubscribe);
    Subscribe(ParentPhaseMember(), s, RequestResubscribe);
    projekte::FillEntryTypes(GetProjekt(), this, member, 0, s);
}

void TProjektPhase::DeriveSpesenTypenLookup(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? SpesenTypenLookupSubscriber_.get() : nullptr;
    Subscribe(ProjektMember(), s, RequestResubscribe);
    Subscribe(ParentPhaseMember(), s, RequestResubscribe);
    projekte::FillEntryTypes(GetProjekt(), this, member, 1, s);
}

void TProjektPhase::DeriveAuslageTypenLookup(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? AuslageTypenLookupSubscriber_.get() : nullptr;
    Subscribe(ProjektMember(), s, RequestResubscribe);
    Subscribe(ParentPhaseMember(), s, RequestResubscribe);
    projekte::FillEntryTypes(GetProjekt(), this, member, 2, s);
}

// ---------------------------------------------------------- TProjekt lookup

void TProjekt::GetPhasenLookup(TProjektbearbeiter* user, TProjektEintragsTyp* entrytype, TKernObjectList* resultlist,
                               TKernSubscriber* subscriber, bool filterActive) {
    // Keeps the phases on which an entry could be recorded. Each missing argument drops its test:
    // without a user no assignment is checked, without an entry type no type. A result list is
    // filled from scratch.
    if (!resultlist) return;
    resultlist->Clear();
    TKernObjectList* all = AllePhasenMember();
    WatchMember(all, subscriber, RequestResubscribe);
    for (int i = 0; i < all->Count(); ++i) {
        auto* phase = dynamic_cast<TProjektPhase*>(all->GetKernObject(i));
        if (!phase) continue;
        // The simple test for active phases comes first, because EntryTypeAllowed builds a whole
        // list of types for each phase it is asked about.
        if (filterActive) {
            Subscribe(phase->AktivMember(), subscriber, RequestReevaluate);
            if (!IsTrue(phase->AktivMember())) continue;
        }
        if (entrytype && !phase->EntryTypeAllowed(entrytype, user, subscriber, RequestReevaluate)) continue;
        // Here an inactive link to the employee is not enough.
        if (user && !phase->BearbeiterAssigned(user, true, subscriber, RequestReevaluate)) continue;
        resultlist->AddKernObject(phase);
    }
}

// ---------------------------------------------------------------- link types

void TProjektPhaseLinkTyp::InitializeRollen() {
    // The container is created in any case, so a project without phases offers a place to create
    // the first one. From the phase no project can be created.
    SetWrapperRoles(this,
                    {.Bezeichnung = "Phasen", .EintraegeExp = "phasen", .TargetClassName = "ProjektPhase", .CanCreateTarget = true, .ShowContainer = true, .AlwaysCreateContainer = true, .PersistentIcon = 32, .OrderIdx = 100},
                    {.Bezeichnung = "Projekt", .EintraegeExp = "projekt", .TargetClassName = "Projekt", .CanCreateTarget = false, .ShowContainer = true, .PersistentIcon = 6, .OrderIdx = 1500});
}

void TPhaseLeistungLinkTyp::InitializeRollen() {
    SetWrapperRoles(this,
                    {.Bezeichnung = "Leistungen", .EintraegeExp = "leistungen", .TargetClassName = "Leistung", .CanCreateTarget = false, .ShowContainer = true, .AlwaysCreateContainer = true, .PersistentIcon = 7, .OrderIdx = 500},
                    {.Bezeichnung = "Projektphase", .EintraegeExp = "phase", .TargetClassName = "ProjektPhase", .CanCreateTarget = false, .ShowContainer = false});
    // The type starts switched off, although its roles are set up completely; the type for
    // expenses below does the same.
    AktivMember()->SetAsBoolean(false);
}

void TPhaseSpesenLinktyp::InitializeRollen() {
    SetWrapperRoles(this,
                    {.Bezeichnung = "Spesen", .EintraegeExp = "spesen", .TargetClassName = "Spesen", .CanCreateTarget = false, .ShowContainer = true, .AlwaysCreateContainer = true, .PersistentIcon = 8, .OrderIdx = 600},
                    {.Bezeichnung = "Projektphase", .EintraegeExp = "phase", .TargetClassName = "ProjektPhase", .CanCreateTarget = false, .ShowContainer = false});
    AktivMember()->SetAsBoolean(false);
}

void TPhaseSubphaseLinkTyp::InitializeRollen() {
    // Both ends are phases, so the roles differ only in the expression: `subphasen` leads down and
    // `parentphase` leads up.
    SetWrapperRoles(this,
                    {.Bezeichnung = "Subphasen", .EintraegeExp = "subphasen", .TargetClassName = "Projektphase", .CanCreateTarget = false, .ShowContainer = true, .OrderIdx = 50},
                    {.Bezeichnung = "Oberphase", .EintraegeExp = "parentphase", .TargetClassName = "ProjektPhase", .CanCreateTarget = false, .ShowContainer = true});
}

void TPhaseBearbeiterPhaseLinkLinkTyp::InitializeRollen() {
    // The target is the link object between phase and employee, not the employee, since that
    // object carries values of its own such as the active flag. It can be created from the phase;
    // the type below shows the same objects from the employee, without creating.
    SetWrapperRoles(this,
                    {.Bezeichnung = "Bearbeiters", .EintraegeExp = "bearbeiterphasen", .TargetClassName = "Bearbeiterphaselink", .CanCreateTarget = true, .ShowContainer = true, .PersistentIcon = 43, .OrderIdx = 400},
                    {.Bezeichnung = "Phase", .EintraegeExp = "phase", .TargetClassName = "Projektphase", .CanCreateTarget = false, .ShowContainer = false});
}

void TBearbeiterPhaseLinkLinkTyp::InitializeRollen() {
    SetWrapperRoles(this,
                    {.Bezeichnung = "Bearbeiterphasen", .EintraegeExp = "bearbeiterphasen", .TargetClassName = "Bearbeiterphaselink", .CanCreateTarget = false, .ShowContainer = true, .PersistentIcon = 43, .OrderIdx = 950},
                    {.Bezeichnung = "Bearbeiter", .EintraegeExp = "bearbeiter", .TargetClassName = "Projektbearbeiter", .CanCreateTarget = false, .ShowContainer = false});
}

// ------------------------------------------------------------------ helpers

namespace projekte {

// Tells an entered value from a missing one. A link needs an object and a text must not be empty;
// for other attributes only null counts as missing, so 0 or false is a value. A null pointer or a
// member of another kind gives false.
bool HasOwnValue(TKernMember* own) {
    if (auto* link = dynamic_cast<TKernObjectReference*>(own)) return link->GetKernObject() != nullptr;
    if (auto* text = dynamic_cast<TBAString*>(own)) return !text->IsNull() && !text->GetAsString().empty();
    auto* attribute = dynamic_cast<TKernAttribute*>(own);
    return attribute && !attribute->IsNull();
}

// Returns false whenever it does not throw, so that a check can end with `return Refuse(...)`.
bool Refuse(TKernObject* object, const std::string& operation, bool raiseException, const std::string& text) {
    if (raiseException) throw ExonBusinessRuleError(object, operation, object, text);
    return false;
}

void UpperCaseCode(TxonString* code) {
    if (!GetBoolProperty("CodeUpperCase")) return;
    const std::string value = code->GetAsString();
    const std::string upper = text::UpperCase(value);
    // Writes only when something changes. The write reports the code as changed again, and on that
    // second round the text is already in upper case, which ends the chain.
    if (upper != value) code->SetAsString(upper);
}

// Answers the nearest phase with the flag of the kind, starting with the given phase itself, or
// nullptr if none has it. `seen` ends the climb in a circular tree.
TProjektPhase* FlatRatePhaseOf(TProjektPhase* phase, int kind, TKernSubscriber* subscriber, int32_t requestedEvent) {
    std::set<TProjektPhase*> seen;
    for (TProjektPhase* p = phase; p && seen.insert(p).second; p = p->ParentPhaseObject()) {
        TBABoolean* flag = PauschalFlag(p, kind);
        if (!flag) return nullptr;
        Subscribe(flag, subscriber, requestedEvent);
        if (IsTrue(flag)) return p;
        // The parent link is watched only when the climb goes on. Phases above the one found have
        // no influence on the answer and stay unwatched.
        Subscribe(p->ParentPhaseMember(), subscriber, RequestResubscribe);
    }
    return nullptr;
}

// The three lists must be passed in the order services, expenses, outlays, the same in all four
// functions. Callers can then loop over the kinds without knowing the member names.
TKernMultiLink* OpenEntries(TProjekt* p, int kind) {
    return OfEntryKind(kind, p->OffeneLeistungenMember(), p->OffeneSpesenMember(), p->offeneAuslagenMember());
}
TKernMultiLink* BilledEntries(TProjekt* p, int kind) {
    return OfEntryKind(kind, p->VerrechneteLeistungenMember(), p->VerrechneteSpesenMember(),
                       p->verrechneteAuslagenMember());
}
TKernMultiLink* OpenEntries(TProjektPhase* p, int kind) {
    return OfEntryKind(kind, p->offeneLeistungenMember(), p->offeneSpesenMember(), p->offeneAuslagenMember());
}
TKernMultiLink* BilledEntries(TProjektPhase* p, int kind) {
    return OfEntryKind(kind, p->verrechneteLeistungenMember(), p->verrechneteSpesenMember(),
                       p->verrechneteAuslagenMember());
}

// Answers nullptr for an unknown kind; FlatRatePhaseOf relies on that to stop.
TBABoolean* PauschalFlag(TProjektPhase* phase, int kind) {
    switch (kind) {
    case kEntryKindServices: return phase->PauschalMember();
    case kEntryKindExpenses: return phase->PauschalSpesenMember();
    case kEntryKindOutlays: return phase->PauschalAuslagenMember();
    default: return nullptr;
    }
}

// Clears first, so a phase that has lost its project ends up with an empty lookup and not with the
// old types. No user is passed, so the list is not made for a particular employee.
void FillEntryTypes(TProjekt* projekt, TProjektPhase* phase, TKernElement* member, int32_t kind, TKernSubscriber* s) {
    auto* list = static_cast<TKernObjectList*>(member);
    list->Clear();
    if (projekt) projekt->GetEntryTypeLookup(kind, phase, nullptr, list, s);
}

// Finds the link by name, so it works for entries of different classes. A null entry, a class
// without such a link and an empty link all give nullptr.
TProjektPhase* PhaseOf(TKernObject* entry) {
    auto* link = entry ? dynamic_cast<TKernObjectReference*>(entry->FindMemberByName("phase")) : nullptr;
    return link ? dynamic_cast<TProjektPhase*>(link->GetKernObject()) : nullptr;
}

}  // namespace projekte

}  // namespace kalmor
