// The weekly service table (`TWochenLeistContainer`): an employee's services
// of one week, one row (`TWochenLeistZeile`) per project, phase and, when the
// container groups by activity, activity; one cell per weekday with the
// day's internal minutes. The services of the two weeks before stay in the
// loading window, so that their rows appear, with empty cells, in the week
// shown. A week with holiday minutes gets one holiday row
// (`TWochenFerienZeile`) behind the rows with services.
//
// Typing minutes into an empty cell of a complete row (a project, a phase
// when the project has phases, no other row of the same project, phase and
// activity) creates an open service of the employee on that day, saves it,
// sets its minutes and saves again; clearing the cell deletes the service.
// A cell with several services shows their sum and cannot be edited.
#include <memory>
#include <string>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassSupport.h"
#include "business/projects/BProjekte.h"
#include "business/projects/Tabellen.h"
#include "business/users/BUsers.h"
#include "business/users/RightKinds.h"
#include "business/worktime/Arbeitszeiten.h"
#include "kern/KernList.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "persistence/sql/SqlRegex.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/LocaleCompare.h"

namespace kalmor {

namespace {

// Compared letter for letter, case included, in SumWithExpression and DeleteDetail. A differently
// spelled expression bypasses the day cache and never deletes a service.
constexpr const char* kMinutes = "minutenint";

// A null container, or one of another class, counts as not grouping, so callers may pass the owner
// unchecked.
bool GroupsByTyp(TTabellenContainer* container) {
    auto* leist = dynamic_cast<TWochenLeistContainer*>(container);
    return leist && projekte::IsTrue(leist->GroupByTypMember());
}

// Null both for an empty reference and for an object of another class; PhaseOf below behaves the
// same way.
TProjekt* ProjektOf(TWochenLeistZeile* row) { return dynamic_cast<TProjekt*>(row->projektMember()->GetKernObject()); }
TProjektPhase* PhaseOf(TWochenLeistZeile* row) {
    return dynamic_cast<TProjektPhase*>(row->phaseMember()->GetKernObject());
}

// The text of a reference of the row for ordering: empty when the reference
// is empty or of another class.
std::string OrderText(TKernObjectReference* reference, TClass expected) {
    TKernObject* object = reference->GetKernObject();
    return object && object->InheritsFrom(expected) ? object->GetStringRepresentation(1) : std::string();
}

// Sort group of a row: 0 for rows with services, 1 for the holiday row, 2 for new rows. The
// new-row flag is tested first, so a holiday row still carrying it would sort among the new rows;
// Derivezeilen therefore clears the flag when it creates one.
int ClassKey(TTabellenZeile* row) {
    if (projekte::IsTrue(row->zeileNeuMember())) return 2;
    return dynamic_cast<TWochenFerienZeile*>(row) ? 1 : 0;
}

// Days 0 to 6 have a cache each, and any other number gives the cache of the week's total. A
// caller that passes a wrong day thus gets the total, not null.
TBAInteger* DayCache(TWochenLeistZeile* row, int32_t day) {
    switch (day) {
    case 0: return row->_minutenIntCache0Member();
    case 1: return row->_minutenIntCache1Member();
    case 2: return row->_minutenIntCache2Member();
    case 3: return row->_minutenIntCache3Member();
    case 4: return row->_minutenIntCache4Member();
    case 5: return row->_minutenIntCache5Member();
    case 6: return row->_minutenIntCache6Member();
    default: return row->_minutenIntCacheTMember();
    }
}

}  // namespace

// ------------------------------------------------------------- the container

void TWochenLeistContainer::DerivedetailObjekte(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? detailObjekteSubscriber_.get() : nullptr;
    TKernObjectList* list = detailObjekteMember();
    // Without an employee the derivation ends here and nothing is fetched.
    TProjektbearbeiter* employee = tabellen::StartLoading(this, s);
    if (!employee) return;
    const TDateTime start = tabellen::WeekStart(this);
    // The bounds lie 14 days before and 6 days after the start of the week: for a week starting on
    // the 15th they are the 1st and the 21st.
    const std::string where = SqlHelper().BetweenDates("datum", start - 14, start + 6);
    // Open and billed services are fetched with the same condition into the same list, so a row
    // can hold both kinds.
    employee->OffeneLeistungenMember()->FetchBySQLCondition(list, where, "kern_id");
    employee->VerrechneteLeistungenMember()->FetchBySQLCondition(list, where, "kern_id");
    if (!s) return;
    // A loaded service can leave the window by a new date, or leave the employee's services by a
    // new employee. Either change requests a fresh derivation with new subscriptions.
    for (int i = 0; i < list->Count(); ++i)
        if (auto* service = dynamic_cast<TLeistung*>(list->GetKernObject(i))) {
            Subscribe(service->MemberByName("Bearbeiter"), s, RequestResubscribe);
            Subscribe(service->DatumMember(), s, RequestResubscribe);
        }
}

// Watches the members that decide which row a service belongs to, the same ones CreateZeile copies
// into the row. The grouping switch is watched even while it is off; otherwise turning it on would
// not bring in the subscription to the activity.
void TWochenLeistContainer::SubscribeToDetailGroup(TUserEintrag* detail, TKernSubscriber* subscriber) {
    auto* service = dynamic_cast<TLeistung*>(detail);
    if (!service || !subscriber) return;
    Subscribe(GroupByTypMember(), subscriber, RequestResubscribe);
    Subscribe(service->MemberByName("Projekt"), subscriber, RequestResubscribe);
    Subscribe(service->MemberByName("phase"), subscriber, RequestResubscribe);
    if (GroupsByTyp(this)) Subscribe(service->typMember(), subscriber, RequestResubscribe);
}

// For a service, the row takes over its project and phase and stops being a new row. Without a
// service, those members and the flag stay as the object creation left them.
TTabellenZeile* TWochenLeistContainer::CreateZeile(TUserEintrag* detail) {
    TTabellenContainer::CreateZeile(detail);
    auto* row = TKernObject::CreateOfClass<TWochenLeistZeile>(GetKernSystem());
    row->SetownerObject(this);
    if (auto* service = dynamic_cast<TLeistung*>(detail)) {
        row->zeileNeuMember()->SetAsBoolean(false);
        row->projektMember()->SetKernObject(service->GetProjekt());
        row->phaseMember()->SetKernObject(service->GetPhase());
        // Filled under the same condition that SelectDetail uses for comparing activities. Without
        // grouping, one row collects services of different activities, so no single one could
        // stand here.
        if (GroupsByTyp(this)) row->typMember()->SetKernObject(service->GetTyp());
    }
    return row;
}

void TWochenLeistContainer::Derivezeilen(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? zeilenSubscriber_.get() : nullptr;
    WatchMember(detailObjekteMember(), s, RequestResubscribe);
    Subscribe(GroupByTypMember(), s, RequestResubscribe);
    TProjektbearbeiter* employee = GetBearbeiter(s, RequestResubscribe);
    Subscribe(DatumMember(), s, RequestResubscribe);
    const TDateTime start = tabellen::WeekStart(this);
    // Holiday minutes of the seven days from the start of the week, 0 without an employee. The
    // calculation gets the subscriber too, so that it can report later changes.
    const int32_t holiday = employee ? TArbeitszeitCalc(employee, start, start + 6, s, subscribe).GetFerienbezug() : 0;
    // The inherited derivation has to run before the search below, because the holiday row is
    // added to or removed from the list it leaves behind.
    TTabellenContainer::Derivezeilen(member, subscribe);
    TKernObjectList* rows = zeilenMember();
    TWochenFerienZeile* holidayRow = nullptr;
    // Searches from the end, where a holiday row is appended, and stops at the first one found.
    for (int i = rows->Count() - 1; i >= 0 && !holidayRow; --i)
        holidayRow = dynamic_cast<TWochenFerienZeile*>(rows->GetKernObject(i));
    // An existing holiday row is kept, so a repeated derivation does not add a second one.
    if (holiday != 0 && !holidayRow) {
        auto* row = TKernObject::CreateOfClass<TWochenFerienZeile>(GetKernSystem());
        // With the flag cleared, ClassKey gives 1 and the row sorts behind the services but ahead
        // of the new rows.
        row->zeileNeuMember()->SetAsBoolean(false);
        row->SetownerObject(this);
        rows->AddKernObject(row);
    } else if (holiday == 0 && holidayRow) {
        // Taken out of the list before it is deleted, so the list does not keep an entry for a
        // deleted object.
        rows->Remove(holidayRow);
        holidayRow->Delete();
    }
}

// ------------------------------------------------------------------- a row

bool TWochenLeistZeile::SelectDetail(TUserEintrag* detail, TDateTime von, TDateTime bis, TKernSubscriber* subscriber,
                                     int32_t requestedEvent) {
    // Decides whether a service belongs to this row and to the days von to bis, both included.
    // Date, project and phase must match, and the activity as well when the container groups by
    // it.
    auto* service = dynamic_cast<TLeistung*>(detail);
    if (!service) return false;
    Subscribe(service->DatumMember(), subscriber, requestedEvent);
    Subscribe(projektMember(), subscriber, requestedEvent);
    Subscribe(phaseMember(), subscriber, requestedEvent);
    if (service->DatumMember()->IsNull()) return false;
    // The time of day is cut off before comparing. A service at 14:30 on the day bis would
    // otherwise be later than bis at midnight and drop out of its cell.
    const TDateTime day = DateOf(service->DatumMember()->GetAsDateTime());
    if (day < von || day > bis) return false;
    // Objects are compared by identity and two empty references are equal, so a service without a
    // phase belongs to the row without a phase.
    if (static_cast<TKernObject*>(service->GetProjekt(subscriber, requestedEvent)) != projektMember()->GetKernObject())
        return false;
    if (static_cast<TKernObject*>(service->GetPhase(subscriber, requestedEvent)) != phaseMember()->GetKernObject())
        return false;
    // Switching the split by activity on or off changes what the row holds.
    if (auto* owner = dynamic_cast<TWochenLeistContainer*>(ownerObject()))
        Subscribe(owner->GroupByTypMember(), subscriber, requestedEvent);
    if (!GroupsByTyp(ownerObject())) return true;
    Subscribe(typMember(), subscriber, requestedEvent);
    return static_cast<TKernObject*>(service->GetTyp(subscriber, requestedEvent)) == typMember()->GetKernObject();
}

void TWochenLeistZeile::ParseExpression(const std::string& fullExpression, int32_t& day, std::string& detailExpression) {
    // The first group is the single character after "leist", the second the expression on the
    // detail. "leist3->oclastype(OffeneLeistung).minutenInt" yields "3" and "minutenInt". Arrow
    // and dot are accepted at both joints, and the case of the letters does not matter.
    static const TSqlRegex cell(
        "^leist(.)(?:->|.)oclastype\\((?:OffeneLeistung|Leistung|VerrechneteLeistung)\\)(?:\\.|->)(.*)$",
        TSqlRegex::kCaseless);
    tabellen::ParseCell(cell, fullExpression, "TTabellenZeile.ParseExpression: parse error, expression not supported.", true,
                        day, detailExpression);
}

// Minutes are answered from the derived day cache, while other expressions are summed over the
// details on each call.
void TWochenLeistZeile::SumWithExpression(const std::string& expression, TKernIndirectElement* resultElem,
                                          TKernSubscriber* subscriber, int32_t requestedEvent) {
    int32_t day = 0;
    std::string detailExpression;
    ParseExpression(expression, day, detailExpression);
    if (detailExpression != kMinutes) {
        SumDayValue(day, detailExpression, resultElem, subscriber, requestedEvent);
        return;
    }
    TBAInteger* cache = DayCache(this, day);
    // The result refers to the cache member itself, not to a sum formed here, so the subscription
    // below is what tells the caller about new minutes.
    resultElem->SetReferenceValue(cache);
    Subscribe(cache, subscriber, requestedEvent);
}

// Computes one day's minutes for the cache. The sum goes through SumDayValue directly; going
// through SumWithExpression would lead back to the cache being filled.
void TWochenLeistZeile::SumMinutenIntCache(int32_t day, TKernElement* member, TKernSubscriber* subscriber,
                                           bool resubscribe) {
    TKernIndirectElement result;
    SumDayValue(day, kMinutes, &result, subscriber, resubscribe ? RequestResubscribe : RequestReevaluate);
    auto* value = dynamic_cast<TKernAttribute*>(result.GetValue());
    auto* cache = static_cast<TBAInteger*>(member);
    // No value stays null instead of becoming 0, which keeps an empty cell distinct from a cell
    // with zero minutes.
    if (!value || value->IsNull()) cache->SetToNull();
    else cache->SetAsInteger(value->GetAsVariant().AsInteger());
}

// Defines the two derivations of one weekday: the object behind the cell and its cached minutes. N
// is pasted into member names, so it must be a literal digit, and each derivation uses the
// subscriber of its own member.
#define KALMOR_WEEK_DAY(N)                                                                                  \
    void TWochenLeistZeile::Deriveleist##N(TKernElement*, bool subscribe) {                                 \
        leist##N##Member()->SetKernObject(DeriveDetailObject(N, subscribe ? leist##N##Subscriber_.get() : nullptr, true)); \
    }                                                                                                       \
    void TWochenLeistZeile::Derive_minutenIntCache##N(TKernElement* member, bool subscribe) {              \
        SumMinutenIntCache(N, member, subscribe ? _minutenIntCache##N##Subscriber_.get() : nullptr, true);  \
    }
// The digits must match the cases 0 to 6 of DayCache. The week's total is not a weekday and has
// its own derivation below.
KALMOR_WEEK_DAY(0)
KALMOR_WEEK_DAY(1)
KALMOR_WEEK_DAY(2)
KALMOR_WEEK_DAY(3)
KALMOR_WEEK_DAY(4)
KALMOR_WEEK_DAY(5)
KALMOR_WEEK_DAY(6)
#undef KALMOR_WEEK_DAY

void TWochenLeistZeile::Derive_minutenIntCacheT(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? _minutenIntCacheTSubscriber_.get() : nullptr;
    int64_t total = 0;
    for (int32_t day = 0; day < 7; ++day) {
        TBAInteger* cache = DayCache(this, day);
        // Subscribed before the null test, so that the first minutes on an empty day also update
        // the total.
        Subscribe(cache, s, RequestReevaluate);
        if (!cache->IsNull()) total += cache->GetAsInteger();
    }
    // Empty days are skipped: 480, empty and 240 give 720. A week without minutes gives 0 and not
    // null, the value DoCheckRight compares with.
    _minutenIntCacheTMember()->SetAsInteger(static_cast<int32_t>(total));
}

// Sets the members that SelectDetail compares, so the new service falls into this row and this
// day. The minutes are not set here.
TUserEintrag* TWochenLeistZeile::CreateNewDetail(int32_t day) {
    TTabellenContainer* container = ownerObject();
    auto* service = TKernObject::CreateOfClass<TOffeneLeistung>(GetKernSystem());
    tabellen::SaveNewDetail(this, service, [&] {
        service->SetBearbeiter(container ? container->GetBearbeiter() : nullptr);
        service->DatumMember()->SetAsDate(tabellen::DayDate(this, day));
        service->SetProjekt(ProjektOf(this));
        static_cast<TKernObjectReference*>(service->MemberByName("phase"))->SetKernObject(PhaseOf(this));
        // The activity is passed on only when grouping; otherwise the row does not stand for a
        // particular one.
        if (GroupsByTyp(container)) service->SettypObject(dynamic_cast<TTaetigkeit*>(typMember()->GetKernObject()));
    });
    return service;
}

// Clearing the minutes is the one edit that removes the service. For another expression, or
// without a detail, it returns false and leaves the object alone.
bool TWochenLeistZeile::DeleteDetail(TUserEintrag* detailObj, const std::string& expression) {
    if (expression != kMinutes || !detailObj) return false;
    return tabellen::DeleteLogged(detailObj, "TWochenLeistZeile.DeleteDetail, error deleting detailobject: ");
}

// Names the class CreateNewDetail creates, although a cell may also show billed services.
TKernValueTypeInfo* TWochenLeistZeile::DetailTypeInfo() {
    return GetKernSystem()->GetSystemTypeInfo()->GetClassTypeInfoByExpressionName("OffeneLeistung");
}

bool TWochenLeistZeile::AssociationsComplete(TKernSubscriber* subscriber, int32_t requestedEvent) {
    TTabellenContainer* container = ownerObject();
    if (!container) return false;
    Subscribe(projektMember(), subscriber, requestedEvent);
    Subscribe(phaseMember(), subscriber, requestedEvent);
    Subscribe(typMember(), subscriber, requestedEvent);
    TProjekt* projekt = ProjektOf(this);
    if (!projekt) return false;
    // A missing phase is accepted only for a project without phases. The phase list is watched
    // because adding the first phase makes the row incomplete.
    if (!PhaseOf(this)) {
        WatchMember(projekt->PhasenMember(), subscriber, requestedEvent);
        if (projekt->PhasenMember()->Count() > 0) return false;
    }
    TKernObjectList* rows = container->zeilenMember();
    // A change of the row list asks for resubscription, since an added row brings members that are
    // not yet watched.
    WatchMember(rows, subscriber, RequestResubscribe);
    for (int i = 0; i < rows->Count(); ++i) {
        auto* other = dynamic_cast<TWochenLeistZeile*>(rows->GetKernObject(i));
        if (!other || other == this) continue;
        Subscribe(other->projektMember(), subscriber, requestedEvent);
        Subscribe(other->phaseMember(), subscriber, requestedEvent);
        Subscribe(other->typMember(), subscriber, requestedEvent);
        // Two rows with the same project, phase and activity would both select the same services
        // in SelectDetail, so neither counts as complete.
        if (other->projektMember()->GetKernObject() == projektMember()->GetKernObject() &&
            other->phaseMember()->GetKernObject() == phaseMember()->GetKernObject() &&
            other->typMember()->GetKernObject() == typMember()->GetKernObject())
            return false;
    }
    return true;
}

// Checks project, then phase, then activity, and subscribes to each condition before testing it. A
// refusal is thus reconsidered when the condition that caused it changes. The day plays no part in
// the answer.
bool TWochenLeistZeile::MayCreateDetail(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    TTabellenContainer* container = ownerObject();
    Subscribe(projektMember(), subscriber, requestedEvent);
    Subscribe(phaseMember(), subscriber, requestedEvent);
    TProjekt* projekt = ProjektOf(this);
    if (!container || !projekt) return false;
    Subscribe(projekt->AktivMember(), subscriber, requestedEvent);
    if (!projekte::IsTrue(projekt->AktivMember())) return false;
    TProjektbearbeiter* employee = container->GetBearbeiter(subscriber, requestedEvent);
    if (!projekt->ProjektbearbeiterIsAssigned(employee, subscriber, requestedEvent)) return false;
    // A row without a phase passes here; whether the project requires one is decided in
    // AssociationsComplete.
    if (TProjektPhase* phase = PhaseOf(this)) {
        Subscribe(phase->AktivMember(), subscriber, requestedEvent);
        if (!projekte::IsTrue(phase->AktivMember())) return false;
        if (!phase->BearbeiterAssigned(employee, true, subscriber, requestedEvent)) return false;
    }
    if (!GroupsByTyp(container)) return true;
    Subscribe(typMember(), subscriber, requestedEvent);
    TKernObject* typ = typMember()->GetKernObject();
    // An activity not chosen yet does not block the entry, but a chosen one must be in the lookup
    // derived for this project, phase and employee.
    if (!typ) return true;
    TKernObjectList* allowed = TaetigkeitenLookupMember();
    WatchMember(allowed, subscriber, requestedEvent);
    return allowed->IndexOf(typ) >= 0;
}

// Orders by sort group, then by the texts of project, phase and, when grouping, activity. A new
// row comes after a service row whatever its project. An empty reference counts as an empty text.
int32_t TWochenLeistZeile::CompareTo(TTabellenZeile* zeile) {
    auto* other = dynamic_cast<TWochenLeistZeile*>(zeile);
    if (!other) return TTabellenZeile::CompareTo(zeile);
    const int a = ClassKey(this), b = ClassKey(other);
    if (a != b) return a < b ? -1 : 1;
    if (int c = LocaleCompareText(OrderText(projektMember(), TProjekt::StaticClass()),
                                  OrderText(other->projektMember(), TProjekt::StaticClass())))
        return c;
    if (int c = LocaleCompareText(OrderText(phaseMember(), TProjektPhase::StaticClass()),
                                  OrderText(other->phaseMember(), TProjektPhase::StaticClass())))
        return c;
    // Rows differing only in activity are equal in order when activities are not grouped.
    if (!GroupsByTyp(ownerObject())) return 0;
    return LocaleCompareText(OrderText(typMember(), TTaetigkeit::StaticClass()),
                             OrderText(other->typMember(), TTaetigkeit::StaticClass()));
}

void TWochenLeistZeile::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TTabellenZeile::QorMemberChanged(Session, Sender);
    if (Sender == phaseMember()) {
        TProjektPhase* phase = PhaseOf(this);
        TProjekt* projekt = phase ? phase->GetProjekt() : nullptr;
        // Choosing a phase brings its project along. If this assignment is reported back here, the
        // branch below finds phase and project in agreement and keeps the phase.
        if (projekt && projekt != ProjektOf(this)) projektMember()->SetKernObject(projekt);
    } else if (Sender == projektMember()) {
        TProjektPhase* phase = PhaseOf(this);
        // A phase of the former project is dropped. Clearing it cannot change the project again,
        // because the branch above does nothing without a phase.
        if (phase && phase->GetProjekt() != ProjektOf(this)) phaseMember()->SetKernObject(nullptr);
    }
}

void TWochenLeistZeile::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                                     TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    TTabellenZeile::DoCheckRight(session, right, memberName, subscriber, isFinal, result);
    if (right != kRightWrite) return;
    const std::string name = text::UpperCase(memberName);
    // Only the three members that identify the row are restricted further; for others the
    // inherited answer stands.
    if (name != "PROJEKT" && name != "PHASE" && name != "TYP") return;
    Subscribe(zeileNeuMember(), subscriber, RequestReevaluate);
    Subscribe(_minutenIntCacheTMember(), subscriber, RequestReevaluate);
    // Project, phase and activity stay open to the inherited answer while the row is new and its
    // total is 0. Once it holds minutes, another project would no longer match the services
    // already entered under it.
    if (projekte::IsTrue(zeileNeuMember()) && _minutenIntCacheTMember()->GetAsInteger() == 0) return;
    result = false;
    isFinal = true;
}

bool TWochenLeistZeile::CheckMemberVisible(const std::string& memberName) {
    // Matches any name containing the word, so the phase lookups are visible along with the phase
    // itself.
    if (text::UpperCase(memberName).find("PHASE") != std::string::npos) return true;
    return TTabellenZeile::CheckMemberVisible(memberName);
}

// ----------------------------------------------------------------- lookups

namespace {

// Watches the row's owner as well as the container's employee, since either can change whom a
// lookup is made for.
TProjektbearbeiter* EmployeeOf(TWochenLeistZeile* row, TKernSubscriber* s) {
    Subscribe(row->ownerMember(), s, RequestResubscribe);
    TTabellenContainer* container = row->ownerObject();
    return container ? container->GetBearbeiter(s, RequestResubscribe) : nullptr;
}

TProjekt* LookupProjekt(TWochenLeistZeile* row, TKernElement* member, TKernSubscriber* s) {
    // Cleared before the project is known, so a row without a project ends up with an empty lookup
    // instead of the previous project's entries.
    static_cast<TKernObjectList*>(member)->Clear();
    Subscribe(row->projektMember(), s, RequestResubscribe);
    return ProjektOf(row);
}

}  // namespace

void TWochenLeistZeile::DerivePhasenLookup(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? PhasenLookupSubscriber_.get() : nullptr;
    if (TProjekt* projekt = LookupProjekt(this, member, s))
        projekt->GetPhasenLookup(EmployeeOf(this, s), nullptr, static_cast<TKernObjectList*>(member), s, true);
}

// Like PhasenLookup, but narrowed by the row's activity. With no activity chosen, null is passed
// and the request is the same as the unrestricted one.
void TWochenLeistZeile::DerivePhasenLookupRestricted(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? PhasenLookupRestrictedSubscriber_.get() : nullptr;
    if (TProjekt* projekt = LookupProjekt(this, member, s)) {
        Subscribe(typMember(), s, RequestResubscribe);
        projekt->GetPhasenLookup(EmployeeOf(this, s), dynamic_cast<TProjektEintragsTyp*>(typMember()->GetKernObject()),
                                 static_cast<TKernObjectList*>(member), s, true);
    }
}

// Activities for the row's project, phase and employee. MayCreateDetail tests the chosen activity
// against this list, so a change here also affects which cells accept input.
void TWochenLeistZeile::DeriveTaetigkeitenLookup(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? TaetigkeitenLookupSubscriber_.get() : nullptr;
    if (TProjekt* projekt = LookupProjekt(this, member, s)) {
        Subscribe(phaseMember(), s, RequestResubscribe);
        projekt->GetEntryTypeLookup(0, PhaseOf(this), EmployeeOf(this, s), static_cast<TKernObjectList*>(member), s);
    }
}

// Passes no phase and therefore does not watch the row's phase; choosing another phase leaves this
// list as it is.
void TWochenLeistZeile::DeriveTaetigkeitenLookupOpen(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? TaetigkeitenLookupOpenSubscriber_.get() : nullptr;
    if (TProjekt* projekt = LookupProjekt(this, member, s))
        projekt->GetEntryTypeLookup(0, nullptr, EmployeeOf(this, s), static_cast<TKernObjectList*>(member), s);
}

// ------------------------------------------------------------ the holiday row

bool TWochenFerienZeile::IsFixZeile() { return true; }

// Takes a day's minutes from the working-time calculation, with the same date as first and last
// day, instead of summing services.
void TWochenFerienZeile::SumMinutenIntCache(int32_t day, TKernElement* member, TKernSubscriber* subscriber,
                                            bool resubscribe) {
    auto* cache = static_cast<TBAInteger*>(member);
    TTabellenContainer* container = ownerObject();
    TProjektbearbeiter* employee = container ? container->GetBearbeiter(subscriber, RequestResubscribe) : nullptr;
    if (container) Subscribe(container->DatumMember(), subscriber, RequestReevaluate);
    const TDateTime date = tabellen::DayDate(this, day);
    const int32_t minutes = employee ? TArbeitszeitCalc(employee, date, date, subscriber, resubscribe).GetFerienbezug() : 0;
    // A day without holiday stays empty instead of showing 0, and the week's total skips it like
    // any other empty day.
    if (minutes == 0) cache->SetToNull();
    else cache->SetAsInteger(minutes);
}

}  // namespace kalmor
