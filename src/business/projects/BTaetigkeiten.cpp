// Entry types and activities: creation, codes, validity, rights, the
// article number and the kinds of project types an entry type is allowed on;
// activities on phases with their sums, rights and link type; the entry
// types offered on a project or phase.
#include <algorithm>
#include <memory>
#include <set>
#include <unordered_set>
#include <vector>

#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/addresses/BAdressen.h"
#include "business/common/ObjectValues.h"
#include "business/common/qorSessionAccess.h"
#include "business/projects/BProjekte.h"
#include "business/common/SettingsByName.h"
#include "business/links/LinkRoles.h"
#include "business/users/BUsers.h"
#include "foundation/CurrencyMath.h"
#include "foundation/TranslationManager.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernSystemGeneration.h"

namespace kalmor {
namespace {

// The kind code of a project type: "2" the product type, "0" productive,
// "1" not productive.
std::string KindOfProjektTyp(TProjektTyp* type, TKernSubscriber* subscriber) {
    // Both members are watched before the choice, so a change of either is noticed. The id decides
    // first: the product type is "2" whatever its ProduktivMember holds.
    WatchMember(type->EintragIDMember(), subscriber, RequestReevaluate);
    WatchMember(type->ProduktivMember(), subscriber, RequestReevaluate);
    if (type->EintragIDMember()->GetAsString() == "ProjekttypProdukt") return "2";
    return IsTrue(type->ProduktivMember()) ? "0" : "1";
}

// The distinct kinds of the project types of an entry type's links, sorted
// and joined with ","; "0,1,2" without any link to a type.
std::string ProjekttypenOf(TKernMultiLink* links, TKernSingleLink* (*typeEnd)(TKernObject*), TKernSubscriber* subscriber) {
    // Works for three link classes, because typeEnd names the end that leads to the project type.
    // The caller must pair the list with the function of its link class.
    WatchMember(links, subscriber, RequestResubscribe);
    // The set sorts and drops repeats: types of the kinds "1", "0" and "1" end as "0,1".
    std::set<std::string> kinds;
    for (int i = 0; i < links->Count(); ++i) {
        TKernObject* link = links->GetKernObject(i);
        if (!link) continue;
        TKernSingleLink* end = typeEnd(link);
        // The end is watched before it is read, so a link without a project type adds no kind now
        // but is looked at again once it gets one.
        WatchMember(end, subscriber, RequestResubscribe);
        if (auto* type = dynamic_cast<TProjektTyp*>(end->GetKernObject())) kinds.insert(KindOfProjektTyp(type, subscriber));
    }
    if (kinds.empty()) return "0,1,2";
    std::string text;
    for (const std::string& kind : kinds) text += (text.empty() ? "" : ",") + kind;
    return text;
}

// This cast and those in the two functions below are unchecked. They hold because
// DeriveProjekttypen passes each function only with the link list of the matching class.
TKernSingleLink* ProjekttypOfTaetigkeitLink(TKernObject* link) {
    return static_cast<TProjekttypTaetigkeitLink*>(link)->projekttypMember();
}

TKernSingleLink* ProjekttypOfSpesentypLink(TKernObject* link) {
    return static_cast<TProjekttypSpesentypLink*>(link)->projekttypMember();
}

TKernSingleLink* ProjekttypOfAuslagetypLink(TKernObject* link) {
    return static_cast<TProjekttypAuslagetypLink*>(link)->projekttypMember();
}

}  // namespace

// ------------------------------------------------------------- entry types

void TProjektEintragsTyp::InitializeNew() {
    TUserEintrag::InitializeNew();
    // Set to true because GetEntryTypeLookup leaves out types that are not active; a new type can
    // thus be offered at once.
    aktivMember()->SetAsBoolean(true);
    VerrechenbarMember()->SetAsBoolean(true);
}

void TProjektEintragsTyp::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TUserEintrag::QorMemberChanged(Session, Sender);
    if (Sender == CodeMember()) projekte::UpperCaseCode(CodeMember());
}

// Defaults for the rights entries, never final: the phase links are open;
// supervisors may do everything, managers and self-trackers read.
void TProjektEintragsTyp::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                                       TKernSubscriber* subscriber, bool&, bool& result) {
    // The name is compared in capitals. The answer holds for any right and comes before the login
    // is looked at.
    if (memberName == "PHASENLINKS") {
        result = true;
        return;
    }
    TProjektbearbeiter* login = SessionLogin(session);
    if (UserHolds(login, kRightSupervisor, subscriber, RequestReevaluate)) {
        result = true;
        return;
    }
    // The right is tested first, so for writing or deleting the other user rights are not even
    // asked. Those requests end in false here.
    result = right == kRightRead && (UserHolds(login, kRightManager, subscriber, RequestReevaluate) ||
                                     UserHolds(login, kRightSelfTracking, subscriber, RequestReevaluate));
}

// A supervisor may create without the base being asked; for others the base decides and may also
// set IsFinal.
bool TProjektEintragsTyp::DoCheckCreate(TQorSession* session, TKernSubscriber* subscriber, bool& IsFinal) {
    if (UserHolds(SessionLogin(session), kRightSupervisor, subscriber, RequestReevaluate)) return true;
    return TUserEintrag::DoCheckCreate(session, subscriber, IsFinal);
}

// The base runs first and its messages stay in the list. The check for the code can only turn the
// answer to false, never back to true.
bool TProjektEintragsTyp::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber,
                                       bool Resubscribe) {
    bool valid = TUserEintrag::CheckIsValid(Messages, Subscriber, Resubscribe);
    if (Resubscribe) WatchMember(CodeMember(), Subscriber, RequestReevaluate);
    // A code of blanks counts as empty because it is trimmed before the test.
    if (text::Trim(CodeMember()->GetAsString()).empty()) {
        Messages.push_back(Translate("Code ist leer"));
        valid = false;
    }
    return valid;
}

// A text from xonGetStringRep goes first; otherwise the code is used, whichever representation is
// asked for. SubscribeToStringRepresentation follows the same two steps and has to change along
// with this method.
std::string TProjektEintragsTyp::GetStringRepresentation(int32_t representation) {
    std::string text;
    if (xonGetStringRep(representation, text)) return text;
    return TextOf(CodeMember());
}

void TProjektEintragsTyp::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    if (xonSubscribeToStringRep(subscriber, requestedEvent)) return;
    WatchMember(CodeMember(), subscriber, requestedEvent);
}

// The type's own article number, else the setting of its kind: activities
// "DefaultArtikelNrLeistung", expense and outlay types
// "DefaultArtikelNrSpesen".
void TProjektEintragsTyp::DeriveArtikelNr(TKernElement*, bool subscribe) {
    // The class picks the setting. A type of neither class gets an empty number, and its own
    // xArtikelNrMember is not looked at in that case.
    TKernSubscriber* s = subscribe ? ArtikelNrSubscriber_.get() : nullptr;
    const char* setting = dynamic_cast<TTaetigkeit*>(this)       ? "DefaultArtikelNrLeistung"
                          : dynamic_cast<TAuslageBaseTyp*>(this) ? "DefaultArtikelNrSpesen"
                                                                 : nullptr;
    std::string number;
    if (setting) {
        WatchMember(xArtikelNrMember(), s, RequestReevaluate);
        number = xArtikelNrMember()->GetAsString();
        // The setting is read and subscribed only while the type has no number of its own.
        // Entering or clearing that number evaluates this again through the watch above.
        if (number.empty()) number = GetPropertyAsString(setting, s);
    }
    ArtikelNrMember()->SetAsString(number);
}

// Each class keeps its links in a member of its own, hence the three branches. A type of another
// class gets an empty text, which differs from the "0,1,2" of a type without links.
void TProjektEintragsTyp::DeriveProjekttypen(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? ProjekttypenSubscriber_.get() : nullptr;
    std::string kinds;
    if (auto* activity = dynamic_cast<TTaetigkeit*>(this))
        kinds = ProjekttypenOf(activity->projekttyplinksMember(), &ProjekttypOfTaetigkeitLink, s);
    else if (auto* expenseType = dynamic_cast<TSpesentyp*>(this))
        kinds = ProjekttypenOf(expenseType->projekttyplinksMember(), &ProjekttypOfSpesentypLink, s);
    else if (auto* outlayType = dynamic_cast<TAuslageTyp*>(this))
        kinds = ProjekttypenOf(outlayType->projekttyplinksMember(), &ProjekttypOfAuslagetypLink, s);
    ProjekttypenMember()->SetAsString(kinds);
}

// -------------------------------------------------------------- activities

void TTaetigkeit::InitializeNew() {
    TProjektEintragsTyp::InitializeNew();
    // Null keeps "no value given" apart from a value of 0.
    StueckwertMember()->SetToNull();
}

std::string TTaetigkeit::GetStringRepresentation(int32_t representation) {
    return TProjektEintragsTyp::GetStringRepresentation(representation);
}

void TTaetigkeit::SubscribeToStringRepresentation(int32_t representation, TKernSubscriber* subscriber,
                                                  int32_t requestedEvent) {
    TProjektEintragsTyp::SubscribeToStringRepresentation(representation, subscriber, requestedEvent);
}

int32_t TTaetigkeit::GetClassIconIndex() { return 12; }

// ---------------------------------------------------- activities on phases

void TTaetigkeitPhaseLink::InitializeNew() {
    TProjekteintragstypPhaseLink::InitializeNew();
    // These members start as null and not as 0 or a default date, so a value not entered can be
    // told from one entered. The casts give the braced list one common element type, without which
    // the loop would not compile.
    for (TKernAttribute* m :
         {static_cast<TKernAttribute*>(StueckwertMember()), static_cast<TKernAttribute*>(AnsatzExtMember()),
          static_cast<TKernAttribute*>(TagesPauschaleExtMember()), static_cast<TKernAttribute*>(AnsatzBearbeiterMember()),
          static_cast<TKernAttribute*>(AnsatzKostenMember()), static_cast<TKernAttribute*>(minPlanWertLeistMember()),
          static_cast<TKernAttribute*>(maxPlanWertLeistMember()), static_cast<TKernAttribute*>(StartDatumMember()),
          static_cast<TKernAttribute*>(EndDatumMember())})
        m->SetToNull();
    // GetEntryTypeLookup passes over inactive activity links, so a new link must start active to
    // count.
    AktivMember()->SetAsBoolean(true);
}

// Rights: the inherited answer when it is final; otherwise granted, for
// writing and deleting on a top-level phase of a project the project
// leader's right; on a billed phase deleting and the planned value refused
// for good.
void TTaetigkeitPhaseLink::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                                        TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    TProjekteintragstypPhaseLink::DoCheckRight(session, right, memberName, subscriber, isFinal, result);
    if (isFinal) return;
    result = true;
    // Reading and the like are settled here with the grant above, without a look at the phase.
    if (right != kRightWrite && right != kRightDelete) return;
    // The link to the phase, and then its parent and project, are watched before each is tested,
    // so an answer given while one is missing does not go stale.
    WatchMember(PhasenMember(), subscriber, RequestResubscribe);
    TProjektPhase* phase = PhasenObject();
    if (!phase) return;
    WatchMember(phase->ParentPhaseMember(), subscriber, RequestResubscribe);
    WatchMember(phase->ProjektMember(), subscriber, RequestResubscribe);
    // A refusal by this question is not final, unlike the one for billed phases below. On a
    // sub-phase the project leader is not asked and the grant stands.
    if (!phase->ParentPhaseObject())
        if (TProjekt* projekt = phase->ProjektObject()) result = projekt->HasProjektleiterRight(session, subscriber);
    WatchMember(phase->verrechnetMember(), subscriber, RequestReevaluate);
    // Comes last so that it overrides a granted right. On a billed phase the link cannot be
    // deleted and PLANWERTLEIST cannot be written; writing another member keeps the answer reached
    // above.
    if (IsTrue(phase->verrechnetMember()) &&
        (right == kRightDelete || memberName == "PLANWERTLEIST")) {
        result = false;
        isFinal = true;
    }
}

bool TTaetigkeitPhaseLink::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber,
                                        bool Resubscribe) {
    bool valid = TProjekteintragstypPhaseLink::CheckIsValid(Messages, Subscriber, Resubscribe);
    if (Resubscribe) WatchMember(TaetigkeitenMember(), Subscriber, RequestResubscribe);
    // Asks for the id and not for the object, which is enough to know whether an activity is
    // assigned.
    if (!TaetigkeitenMember()->GetObjectId()) {
        Messages.push_back(Translate("Tätigkeitszuordnung ohne Tätigkeit"));
        valid = false;
    }
    return valid;
}

// Null as long as the link belongs to no phase.
TKernObject* TTaetigkeitPhaseLink::ModifOwner() { return PhasenObject(); }

TKernSingleLink* TTaetigkeitPhaseLink::LinkEnd() { return TaetigkeitenMember(); }

int32_t TTaetigkeitPhaseLink::GetClassIconIndex() { return 12; }

// Takes over the activity's text. Two things can change it: another activity, which needs new
// subscriptions, and a new text of the same activity, which needs only a new evaluation. Without
// an activity the name is empty.
void TTaetigkeitPhaseLink::DeriveName(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? NameSubscriber_.get() : nullptr;
    WatchMember(TaetigkeitenMember(), s, RequestResubscribe);
    TTaetigkeit* activity = TaetigkeitenObject();
    if (activity && s) activity->SubscribeToStringRepresentation(1, s, RequestReevaluate);
    NameMember()->SetAsString(activity ? activity->GetStringRepresentation(1) : std::string());
}

namespace {

// Calls the visitor with each service of the link's phase (open, then
// billed; not those of sub-phases) that records the link's activity.
template <class Visit>
void ForEachServiceOfLink(TTaetigkeitPhaseLink* link, TKernSubscriber* subscriber, Visit visit) {
    // Both ends are watched before the test for null, so sums of an incomplete link are derived
    // again once its phase and activity are set.
    WatchMember(link->PhasenMember(), subscriber, RequestResubscribe);
    WatchMember(link->TaetigkeitenMember(), subscriber, RequestResubscribe);
    TProjektPhase* phase = link->PhasenObject();
    TTaetigkeit* activity = link->TaetigkeitenObject();
    if (!phase || !activity) return;
    for (TKernMultiLink* services : {phase->offeneLeistungenMember(), phase->verrechneteLeistungenMember()}) {
        WatchMember(services, subscriber, RequestResubscribe);
        for (int i = 0; i < services->Count(); ++i) {
            auto* service = dynamic_cast<TLeistung*>(services->GetKernObject(i));
            if (!service) continue;
            // Watched on every service, also on those of other activities, since any of them may
            // be switched to this activity later and would then belong to the sum.
            WatchMember(service->typMember(), subscriber, RequestResubscribe);
            if (service->typObject() == activity) visit(service);
        }
    }
}

// A null amount counts as zero, so the sums need no test of their own. The cast is unchecked: the
// member passed must be a currency member.
Currency CurrencyOf(TKernMember* member, TKernSubscriber* subscriber) {
    WatchMember(member, subscriber, RequestReevaluate);
    auto* value = static_cast<TBACurrency*>(member);
    return value->IsNull() ? Currency() : value->GetAsCurrency();
}

}  // namespace

// Adds the minutes of the matching services, leaving out null: 30, null and 45 give 75. Without
// any service the sum is 0 and not null. Each minutes member is watched before the test, so a
// value entered later is counted.
void TTaetigkeitPhaseLink::DeriveSumMinutenInt(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? SumMinutenIntSubscriber_.get() : nullptr;
    int64_t minutes = 0;
    ForEachServiceOfLink(this, s, [&](TLeistung* service) {
        WatchMember(service->MinutenIntMember(), s, RequestReevaluate);
        if (!service->MinutenIntMember()->IsNull()) minutes += service->MinutenIntMember()->GetAsInteger();
    });
    SumMinutenIntMember()->SetAsInteger(static_cast<int32_t>(minutes));
}

// The sum starts at zero and stays there without services. CurrencyOf watches each amount, so a
// changed service updates the sum.
void TTaetigkeitPhaseLink::DeriveSumWertExt(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? SumWertExtSubscriber_.get() : nullptr;
    Currency sum;
    ForEachServiceOfLink(this, s, [&](TLeistung* service) { sum = curr::Add(sum, CurrencyOf(service->WertExtMember(), s)); });
    SumWertExtMember()->SetAsCurrency(sum);
}

// Same path as DeriveSumWertExt, with the cost value of each service.
void TTaetigkeitPhaseLink::DeriveSumKosten(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? SumKostenSubscriber_.get() : nullptr;
    Currency sum;
    ForEachServiceOfLink(this, s, [&](TLeistung* service) { sum = curr::Add(sum, CurrencyOf(service->WertKostenMember(), s)); });
    SumKostenMember()->SetAsCurrency(sum);
}

// Declared for the internal value of the services, but nothing computes it:
// it carries no value.
void TTaetigkeitPhaseLink::DeriveSumWertInt(TKernElement*, bool) { SumWertIntMember()->SetToNull(); }

// ---------------------------------------------------------------- link type

void TTaetigkeitPhaseLinkTyp::InitializeRollen() {
    // The first role describes the activities seen from the phase, the second the way back to the
    // phase. Only the first sets CanCreateTarget and shows a container. The named fields must stay
    // in the order of their declaration, and those not named keep their defaults.
    SetWrapperRoles(this,
                    {.Bezeichnung = "Tätigkeiten", .EintraegeExp = "taetigkeitphaselink", .TargetClassName = "TaetigkeitPhaseLink",
                     .CanCreateTarget = true, .ShowContainer = true, .AlwaysCreateContainer = true, .PersistentIcon = 12,
                     .OrderIdx = 100},
                    {.Bezeichnung = "Phase", .EintraegeExp = "phasen", .TargetClassName = "Projektphase",
                     .LinkPartnerExp = "", .ShowContainer = false});
}

// ------------------------------------------------------ entry types offered

namespace {

// The flag that, when set, limits a phase to the entry types linked to it; GetEntryTypeLookup
// reads it that way. The default branch serves the third kind, as the lookup lets only 0 to 2
// through.
TBABoolean* ZuordnungOf(TProjektPhase* phase, int32_t kind) {
    switch (kind) {
        case kEntryKindServices: return phase->TaetigkeitenZuordnungMember();
        case kEntryKindExpenses: return phase->SpesentypenZuordnungMember();
        default: return phase->AuslagetypenZuordnungMember();
    }
}

// The index is the entry kind. The conditions below and the fetches_ of TUnlinkedEntryTypes use
// the same index, so all three must keep the same order and length.
const char* const kEntryClasses[] = {"Taetigkeit", "Spesentyp", "Auslagetyp"};
// Each condition is true for a type that no row of its link table names. They refer to the outer
// table by name, so they work only in a query on projekteintragstyp.
const char* const kUnlinkedConditions[] = {
    "not exists(select 1 from ProjekttypTaetigkeitLink where taetigkeit = projekteintragstyp.kern_id)",
    "not exists(select 1 from ProjekttypSpesentypLink where spesentyp = projekteintragstyp.kern_id)",
    "not exists(select 1 from ProjekttypAuslagetypLink where auslagetyp = projekteintragstyp.kern_id)"};

using projekte::IsTrue;

// The links of project types to the entry type.
TKernMultiLink* ProjektTypLinksOf(TProjektEintragsTyp* type) {
    // Null for a type of another class; Includes then answers false.
    if (auto* activity = dynamic_cast<TTaetigkeit*>(type)) return activity->projekttyplinksMember();
    if (auto* expense = dynamic_cast<TSpesentyp*>(type)) return expense->projekttyplinksMember();
    if (auto* outlay = dynamic_cast<TAuslageTyp*>(type)) return outlay->projekttyplinksMember();
    return nullptr;
}

// The entry types of each kind that no project type links, as the database
// holds them. What the object space reads from its database changes only
// when the space ends an update step, so a fetch is kept until then (or
// until the space goes); whether a kept object still belongs to a query's
// result is asked at each use. A type the database does not hold yet (a new
// one, and every one of a space without a database) is answered by its own
// links in the object space.
class TUnlinkedEntryTypes : public TKernSubscriber {
public:
    // Answers for one type in one of two ways: a new type by its links in memory, a stored one by
    // the fetched ids. The kind must be 0, 1 or 2, as it indexes the arrays unchecked.
    bool Includes(TKernSystem* system, int32_t kind, TProjektEintragsTyp* type, TKernSubscriber* subscriber) {
        if (KernIsNewState(type->GetPersistenceState())) {
            TKernMultiLink* links = ProjektTypLinksOf(type);
            if (!links) return false;
            WatchMember(links, subscriber, RequestResubscribe);
            for (int i = 0; i < links->Count(); ++i) {
                TKernObject* link = links->GetKernObject(i);
                // A link whose state no longer belongs to a query result does not count, so a type
                // with only such links is unlinked.
                if (link && KernBelongsToQueryResult(link->GetPersistenceState())) return false;
            }
            return true;
        }
        // By the space's generation, never its address: a space made where a
        // freed one lived starts with nothing kept.
        if (SystemGeneration(system) != generation_) {
            // Order matters: the old ids go first, then the subscription to the former space, so
            // that its end cannot wipe what is kept for the new one. Only one space is kept at a
            // time; changing between two fetches anew at each change.
            Forget();
            CancelAllSubscriptions();
            system->AddSubscription(this, KernEventSet({EventDestroying}), RequestReevaluate);
            generation_ = SystemGeneration(system);
        }
        Fetch& fetch = fetches_[kind];
        // Example: ids fetched at step 5 serve each call while the space still reports 5; at 6 the
        // query runs again.
        if (!fetch.done || fetch.steps != system->GetUpdateSteps()) {
            // Read before the query: should a step end while the ids are being fetched, the stored
            // number is already old and the next call fetches again.
            const uint64_t steps = system->GetUpdateSteps();
            TKernObjectIDList ids;
            system->FetchIdsBySQLCondition(&ids, system->GetSystemRTInfo()->FindClassByExpressionName(kEntryClasses[kind]),
                                           kUnlinkedConditions[kind], "");
            // The old ids are replaced only after the query has returned. If it throws, the old
            // step number stays too, and the next call tries again.
            fetch.ids.clear();
            for (int i = 0; i < ids.Count(); ++i) fetch.ids.insert(ids.GetItem(i));
            fetch.steps = steps;
            fetch.done = true;
        }
        // The set compares the id pointers and not the ids' content, so it relies on the space
        // using one id object per entry type.
        return fetch.ids.count(type->GetId()) > 0 && KernBelongsToQueryResult(type->GetPersistenceState());
    }

    // When the space goes, the kept id pointers must go with it. Generation 0 stands for no space,
    // as at the start, and makes the next call of Includes subscribe anew.
    void Receive(TObject*, int32_t sentEvent, int32_t) override {
        if (sentEvent != EventDestroying) return;
        Forget();
        generation_ = 0;
    }

private:
    struct Fetch {
        // Tells a fetch never made from one made at step 0 with an empty result.
        bool done = false;
        uint64_t steps = 0;
        std::unordered_set<TKernObjectId*> ids;
    };
    void Forget() {
        for (Fetch& fetch : fetches_) fetch = Fetch{};
    }

    uint64_t generation_ = 0;
    Fetch fetches_[3];
};

// Constant initialisation makes the holder ready before any code runs, whatever the order of other
// globals. The object itself is made at its first use below.
constinit ProcessValue<std::unique_ptr<TUnlinkedEntryTypes>> unlinkedEntryTypes{"BTaetigkeiten.UnlinkedEntryTypes"};

TUnlinkedEntryTypes& UnlinkedEntryTypes() {
    if (!*unlinkedEntryTypes) *unlinkedEntryTypes = std::make_unique<TUnlinkedEntryTypes>();
    return **unlinkedEntryTypes;
}

// The entry types of the kind that the project type links.
void AddTypesOfProjektTyp(TProjektTyp* type, int32_t kind, std::unordered_set<TKernObject*>& allowed,
                          TKernSubscriber* subscriber) {
    // The kind picks one of the project type's three link lists, in the same order as
    // kEntryClasses.
    TKernMultiLink* links = OfEntryKind<TKernMultiLink>(kind, type->taetigkeitenlinksMember(),
                                                        type->spesentypenlinksMember(), type->auslagetypenlinksMember());
    WatchMember(links, subscriber, RequestResubscribe);
    for (int i = 0; i < links->Count(); ++i) {
        TKernObject* link = links->GetKernObject(i);
        TKernSingleLink* end = nullptr;
        // Each link class has its own member for the entry type. An entry that is null or of
        // another class leaves the end null and is skipped.
        if (auto* a = dynamic_cast<TProjekttypTaetigkeitLink*>(link)) end = a->taetigkeitMember();
        else if (auto* s = dynamic_cast<TProjekttypSpesentypLink*>(link)) end = s->spesentypMember();
        else if (auto* o = dynamic_cast<TProjekttypAuslagetypLink*>(link)) end = o->auslagetypMember();
        if (!end) continue;
        WatchMember(end, subscriber, RequestResubscribe);
        if (TKernObject* target = end->GetKernObject()) allowed.insert(target);
    }
}

}  // namespace

// Offers an active entry type for one of two reasons: a phase looked at has a usable link to it,
// or the project type allows it and some phase is open to unlinked types. The result follows the
// order of the candidates and holds each type once.
void TProjekt::GetEntryTypeLookup(int32_t typeidx, TProjektPhase* phase, TProjektbearbeiter* bearbeiter,
                                  TKernObjectList* resultlist, TKernSubscriber* subscriber) {
    // Cleared before the index is tested, so an unknown kind gives an empty list and not the
    // former one.
    resultlist->Clear();
    if (typeidx < 0 || typeidx > 2) return;
    TKernSystem* system = GetKernSystem();
    TKernClass* candidates = system->GetClassByExpressionName(kEntryClasses[typeidx]);
    WatchMember(candidates, subscriber, RequestResubscribe);

    // The types the project type allows, and those no project type links.
    std::unordered_set<TKernObject*> allowed;
    WatchMember(typMember(), subscriber, RequestResubscribe);
    if (TProjektTyp* type = typObject()) AddTypesOfProjektTyp(type, typeidx, allowed, subscriber);
    const auto allowedByType = [&](TProjektEintragsTyp* type) {
        // The set is asked first, so the fetch from the database runs only when a type is not
        // linked to this project type.
        return allowed.count(type) > 0 || UnlinkedEntryTypes().Includes(system, typeidx, type, subscriber);
    };

    // The phases looked at: the given one, else all of the project.
    std::vector<TProjektPhase*> phases;
    // Also watched when a phase is given, because whether the project has phases at all counts
    // below.
    TKernObjectList* all = AllePhasenMember();
    WatchMember(all, subscriber, RequestResubscribe);
    const bool hasPhases = all->Count() > 0;
    if (phase) {
        phases.push_back(phase);
    } else {
        for (int i = 0; i < all->Count(); ++i)
            if (auto* p = dynamic_cast<TProjektPhase*>(all->GetKernObject(i))) phases.push_back(p);
    }
    auto active = [&](TProjektPhase* p) {
        WatchMember(p->AktivMember(), subscriber, RequestReevaluate);
        return IsTrue(p->AktivMember());
    };
    // An activity link that is active, or any link of another kind.
    auto usableLink = [&](TProjektPhase* p, TProjektEintragsTyp* type) {
        // The employee is passed on, so the link found may depend on who enters the time or
        // expense.
        TUserEintrag* link = p->GetLinkForEntryType(type, bearbeiter, subscriber, RequestReevaluate);
        if (auto* activityLink = dynamic_cast<TTaetigkeitPhaseLink*>(link)) {
            WatchMember(activityLink->AktivMember(), subscriber, RequestReevaluate);
            return IsTrue(activityLink->AktivMember());
        }
        return link != nullptr;
    };
    auto open = [&](TProjektPhase* p) {
        WatchMember(ZuordnungOf(p, typeidx), subscriber, RequestReevaluate);
        // A phase is open when it is active and its flag for this kind is off. ZuordnungOf is
        // watched first, so turning the flag changes the offer.
        return active(p) && !IsTrue(ZuordnungOf(p, typeidx));
    };
    bool someOpen = false;
    // Once one phase is open the others are no longer asked, as one is enough.
    for (TProjektPhase* p : phases) someOpen = someOpen || open(p);

    for (int i = 0; i < candidates->Count(); ++i) {
        auto* type = dynamic_cast<TProjektEintragsTyp*>(candidates->GetKernObject(i));
        if (!type) continue;
        // Watched before the test, so a type left out now is considered again when it becomes
        // active.
        WatchMember(type->aktivMember(), subscriber, RequestReevaluate);
        if (!IsTrue(type->aktivMember())) continue;
        bool offered = false;
        for (TProjektPhase* p : phases)
            if ((phase || active(p)) && usableLink(p, type)) {
                offered = true;
                break;
            }
        // Example: of two phases one is active with the flag set and the other is inactive. No
        // phase is open, so only linked types are offered. A project without phases has nothing to
        // restrict it, and the project type alone decides.
        if (!offered) offered = (!hasPhases || someOpen) && allowedByType(type);
        if (offered) resultlist->AddKernObject(type);
    }
}

}  // namespace kalmor
