// Presence times of employees (`TPraesenzZeit`): start and end on one day,
// the minutes between them, the overlap rule among the presence times of an
// employee's day, rights, creation defaults and display text; and the service
// container of an employee's day (`TLeistungContainer`).
//
// A presence time never spans midnight: its start and end are moved onto its
// day and an end before the start becomes the start. Its minutes are the
// whole seconds between start and end in minutes, halves to even (150
// seconds give 2, 90 seconds 2). A presence time overlaps when it starts
// before the end of any presence time of the same employee and day that comes
// before it in the order by start; a start equal to an earlier end is
// allowed. The check and the container read the stored presence times after
// the save that reads make (SaveBeforeReading); inside a save the check also
// counts the unsaved times of the object space.
#include <algorithm>
#include <cstdint>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/qorSessionAccess.h"
#include "business/core/Sync.h"
#include "business/projects/BProjekte.h"
#include "business/common/ObjectValues.h"
#include "business/common/glbProjekt.h"
#include "business/common/SettingsByName.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSubscription.h"
#include "kern/KernSystem.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"

namespace kalmor {

namespace {

// n / d rounded to the nearest integer, halves to even (d > 0).
int64_t DivideHalfEven(int64_t n, int64_t d) {
    int64_t q = n / d;
    int64_t r = n % d;
    if (r < 0) {
        --q;
        r += d;
    }
    if (2 * r > d || (2 * r == d && q % 2 != 0)) ++q;
    return q;
}

bool IsSet(TBADateTime* m) { return !m->IsNull(); }

// Puts the time of day of a set member onto the day.
void MoveOntoDay(TBADateTime* m, TDateTime day) {
    if (!IsSet(m)) return;
    const TDateTime value = m->GetAsDateTime();
    if (DateOf(value) != day) m->SetAsDateTime(CombineDateTime(day, TimeOf(value)));
}

std::string ClockText(TBADateTime* m) { return IsSet(m) ? FormatDateTime("hh:nn", m->GetAsDateTime()) : std::string(); }

// Adds the stored objects of the employee's list that satisfy the
// condition; an employee who is not stored yet has none.
void FetchStored(TProjektbearbeiter* employee, TKernMultiLink* member, TKernObjectList* list, const std::string& where,
                 const std::string& order) {
    if (employee->GetId()->AsInteger() != -1) member->FetchBySQLCondition(list, where, order);
}

// The first object of the context that is of the class.
TKernObject* FirstOfClass(TKernObjectList* context, TClass cls) {
    for (int i = 0; context && i < context->Count(); ++i)
        if (TKernObject* o = context->GetKernObject(i); o && o->InheritsFrom(cls)) return o;
    return nullptr;
}

}  // namespace

// ------------------------------------------------------------ TPraesenzZeit

int32_t TPraesenzZeit::GetClassIconIndex() { return 54; }

void TPraesenzZeit::InitializeNew() {
    TUserEintrag::InitializeNew();
    datumMember()->SetAsDateTime(Today());
    vonMember()->SetToNull();
    bisMember()->SetToNull();
    SetbearbeiterObject(CurrentLogin());
}

void TPraesenzZeit::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TUserEintrag::QorMemberChanged(Session, Sender);
    if (Sender != datumMember() && Sender != vonMember() && Sender != bisMember()) return;
    if (datumMember()->IsNull()) return;
    const TDateTime datum = datumMember()->GetAsDateTime();
    if (TimeOf(datum) != 0) datumMember()->SetAsDateTime(DateOf(datum));
    const TDateTime day = DateOf(datum);
    MoveOntoDay(vonMember(), day);
    MoveOntoDay(bisMember(), day);
    if (IsSet(vonMember()) && IsSet(bisMember()) && vonMember()->GetAsDateTime() > bisMember()->GetAsDateTime())
        bisMember()->SetAsDateTime(vonMember()->GetAsDateTime());
}

void TPraesenzZeit::Deriveminuten(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? minutenSubscriber_.get() : nullptr;
    Subscribe(vonMember(), s, RequestReevaluate);
    Subscribe(bisMember(), s, RequestReevaluate);
    if (!IsSet(vonMember()) || !IsSet(bisMember())) {
        minutenMember()->SetAsInteger(0);
        return;
    }
    const auto seconds = static_cast<int64_t>(std::llround((bisMember()->GetAsDateTime() - vonMember()->GetAsDateTime()) * 86400.0));
    minutenMember()->SetAsInteger(static_cast<int32_t>(DivideHalfEven(seconds, 60)));
}

bool TPraesenzZeit::CheckIsValid(std::vector<std::string>& Messages, TKernSubscriber* Subscriber, bool Resubscribe) {
    if (!TUserEintrag::CheckIsValid(Messages, Subscriber, Resubscribe)) return false;
    Subscribe(bearbeiterMember(), Subscriber, RequestResubscribe);
    Subscribe(datumMember(), Subscriber, RequestResubscribe);
    TProjektbearbeiter* employee = bearbeiterObject();
    if (!employee) return true;
    SaveBeforeReading();
    std::unique_ptr<TKernObjectList> day(TKernObjectList::CreateTypedList(GetKernSystem(), TPraesenzZeit::StaticClass()));
    FetchStored(employee, employee->praesenzzeitenMember(), day.get(),
                "datum=" + SqlHelper().QuotedDate(DateOf(datumMember()->GetAsDateTime())), "von");
    // The read covers the stored rows. Inside a save (which does not save
    // again) the object space holds changes not written yet: every time
    // counts as it is now, the unsaved ones of the employee and day too.
    const TDateTime date = DateOf(datumMember()->GetAsDateTime());
    std::vector<TPraesenzZeit*> ordered;
    auto add = [&](TPraesenzZeit* p) {
        if (!p || std::find(ordered.begin(), ordered.end(), p) != ordered.end()) return;
        const TKernPersistenceState state = p->GetPersistenceState();
        if (state == bpsToDelete || state == bpsDeletedNew || state == bpsDeletedOld) return;
        if (p != this && (p->bearbeiterObject() != employee || p->datumMember()->IsNull() ||
                          DateOf(p->datumMember()->GetAsDateTime()) != date))
            return;
        ordered.push_back(p);
    };
    for (int i = 0; i < day->Count(); ++i) add(dynamic_cast<TPraesenzZeit*>(day->GetKernObject(i)));
    for (TKernObject* changed : GetKernSystem()->GetDirtyObjects()) add(dynamic_cast<TPraesenzZeit*>(changed));
    add(this);
    std::stable_sort(ordered.begin(), ordered.end(), [](TPraesenzZeit* a, TPraesenzZeit* b) {
        if (!IsSet(b->vonMember())) return false;
        return !IsSet(a->vonMember()) || a->vonMember()->GetAsDateTime() < b->vonMember()->GetAsDateTime();
    });
    if (Resubscribe && Subscriber) {
        Subscribe(GetKernSystem()->GetClassByExpressionName("PraesenzZeit"), Subscriber, RequestResubscribe);
        for (TPraesenzZeit* p : ordered) {
            Subscribe(p->vonMember(), Subscriber, RequestResubscribe);
            Subscribe(p->bisMember(), Subscriber, RequestResubscribe);
        }
    } else {
        Subscribe(vonMember(), Subscriber, RequestReevaluate);
    }
    if (!IsSet(vonMember())) return true;
    const TDateTime von = vonMember()->GetAsDateTime();
    for (TPraesenzZeit* before : ordered) {
        if (before == this) break;
        if (IsSet(before->bisMember()) && von < before->bisMember()->GetAsDateTime()) {
            Messages.push_back(Translate("Zeitraum überschneidet sich mit anderer Präsenzzeit"));
            return false;
        }
    }
    return true;
}

void TPraesenzZeit::DoCheckRight(TQorSession*, int32_t right, const std::string&, TKernSubscriber* subscriber, bool&,
                                 bool& result) {
    TProjektbearbeiter* login = CurrentLogin();
    Subscribe(bearbeiterMember(), subscriber, RequestResubscribe);
    TProjektbearbeiter* employee = bearbeiterObject();
    // The two rights decide whether the team leader and the setting are read.
    if (!employee || employee == login || UserHolds(login, kRightTrackingController, subscriber, RequestResubscribe)) {
        result = true;
        return;
    }
    result = false;
    if (!login) return;
    if (!UserHolds(login, kRightSupervisor, subscriber, RequestResubscribe) &&
        !employee->HasTeamleiterRight(login, subscriber, RequestReevaluate, nullptr))
        return;
    if (right == kRightRead) result = true;
    else if (right == kRightWrite || right == kRightDelete) result = GetBoolProperty("ProjektleiterMayModify", subscriber);
}

bool TPraesenzZeit::DoCheckCreate(TQorSession* session, TKernSubscriber* subscriber, bool&) {
    TProjektbearbeiter* login = SessionLogin(session);
    for (int32_t kind : {kRightSupervisor, kRightManager, kRightSelfTracking, kRightTrackingController})
        if (UserHolds(login, kind, subscriber, RequestReevaluate)) return true;
    return false;
}

Variant TPraesenzZeit::GetMemberDefaultFromContext(TQorSession* session, TKernObjectList* context,
                                                   const std::string& membername, TKernObject* instance) {
    Variant value = TUserEintrag::GetMemberDefaultFromContext(session, context, membername, instance);
    const std::string name = text::UpperCase(membername);
    if (name == "BEARBEITER") {
        if (TKernObject* employee = FirstOfClass(context, TProjektbearbeiter::StaticClass())) return ObjectToVariant(employee);
    } else if (name == "DATUM") {
        auto* container = static_cast<TDateFilterContainer*>(FirstOfClass(context, TDateFilterContainer::StaticClass()));
        if (container && container->FilteredMember()->GetAsBoolean())
            return Variant::FromDateTime(container->VonDatumMember()->GetAsDateTime());
    }
    return value;
}

std::string TPraesenzZeit::GetStringRepresentation(int32_t) {
    return Format("%s, %s-%s", {datumMember()->GetStringRepresentation(1), ClockText(vonMember()), ClockText(bisMember())});
}

void TPraesenzZeit::SubscribeToStringRepresentation(int32_t, TKernSubscriber* subscriber, int32_t requestedEvent) {
    Subscribe(datumMember(), subscriber, requestedEvent);
    Subscribe(vonMember(), subscriber, requestedEvent);
    Subscribe(bisMember(), subscriber, requestedEvent);
}

// ------------------------------------------------------- TLeistungContainer

namespace {

// The employee whose day the container shows, when it is filtered.
TProjektbearbeiter* FilteredEmployee(TLeistungContainer* container, TKernSubscriber* s) {
    Subscribe(container->FilteredMember(), s, RequestResubscribe);
    Subscribe(container->ParentEintragMember(), s, RequestResubscribe);
    auto* employee = dynamic_cast<TProjektbearbeiter*>(container->GetParent());
    return employee && container->FilteredMember()->GetAsBoolean() ? employee : nullptr;
}

std::string DayCondition(TLeistungContainer* container, TKernSubscriber* s) {
    Subscribe(container->VonDatumMember(), s, RequestReevaluate);
    const TDateTime day = DateOf(container->VonDatumMember()->GetAsDateTime());
    return SqlHelper().BetweenDates("datum", day, day);
}

}  // namespace

void TLeistungContainer::DerivePraesenzEintraege(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? PraesenzEintraegeSubscriber_.get() : nullptr;
    TKernObjectList* list = PraesenzEintraegeMember();
    list->Clear();
    TProjektbearbeiter* employee = FilteredEmployee(this, s);
    if (!employee) return;
    Subscribe(GetKernSystem()->GetClassByExpressionName("PraesenzZeit"), s, RequestReevaluate);
    const std::string where = DayCondition(this, s);
    SaveBeforeReading();
    FetchStored(employee, employee->praesenzzeitenMember(), list, where, "von");
}

void TLeistungContainer::DeriveVonLeistungen(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? VonLeistungenSubscriber_.get() : nullptr;
    TKernObjectList* list = VonLeistungenMember();
    list->Clear();
    TProjektbearbeiter* employee = FilteredEmployee(this, s);
    if (!employee) return;
    Subscribe(GetKernSystem()->GetClassByExpressionName("OffeneLeistung"), s, RequestReevaluate);
    Subscribe(GetKernSystem()->GetClassByExpressionName("VerrechneteLeistung"), s, RequestReevaluate);
    const std::string where = DayCondition(this, s);
    SaveBeforeReading();
    FetchStored(employee, employee->OffeneLeistungenMember(), list, where, "datum");
    FetchStored(employee, employee->VerrechneteLeistungenMember(), list, where, "datum");
}

}  // namespace kalmor
