// The weekly presence table (`TWochenPraesenzContainer`): an employee's
// presence times of one week, one row (`TWochenPraesenzZeile`) per rank of a
// time within its day (0 the earliest), one cell per weekday. A time starts
// at the time of day of its `von`, or of its `bis` when `von` is not set or
// midnight; times that start together share a rank. Every row derivation
// links the times anew to the rows that show them (`praesenzeintraege`).
//
// Typing into an empty cell creates a presence time of the employee on that
// day for the row and saves it; clearing `von` of a time without `bis` (or
// `bis` of one without `von`) deletes it, any other clearing clears the
// member only.
#include <memory>
#include <string>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassSupport.h"
#include "business/projects/BProjekte.h"
#include "business/projects/Tabellen.h"
#include "business/users/BUsers.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "persistence/sql/SqlRegex.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateCalc.h"
#include "platform/DateTime.h"

namespace kalmor {

namespace {

// The time of day at which a presence time starts.
TDateTime StartOf(TPraesenzZeit* time) {
    // A `von` of exactly 00:00 counts as not set: with `bis` at 12:00 the result is 12:00. With
    // neither member usable it is 0, which ranks the time at the top of its day.
    TBADateTime* von = time->vonMember();
    if (!von->IsNull() && TimeOf(von->GetAsDateTime()) != 0) return TimeOf(von->GetAsDateTime());
    TBADateTime* bis = time->bisMember();
    return bis->IsNull() ? 0 : TimeOf(bis->GetAsDateTime());
}

// Times without a date all get day 0, so they are ranked against each other as if they shared one
// day.
TDateTime DayOfTime(TPraesenzZeit* time) {
    return time->datumMember()->IsNull() ? 0 : DateOf(time->datumMember()->GetAsDateTime());
}

}  // namespace

// ------------------------------------------------------------- the container

void TWochenPraesenzContainer::DerivedetailObjekte(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? detailObjekteSubscriber_.get() : nullptr;
    TKernObjectList* list = detailObjekteMember();
    // The list is already emptied when no employee comes back, so the early return leaves an empty
    // table and places no subscriptions on times.
    TProjektbearbeiter* employee = tabellen::StartLoading(this, s);
    if (!employee) return;
    const TDateTime start = tabellen::WeekStart(this);
    // The query starts one month before the Monday, so the list holds more than the week shown:
    // for Monday 2 March it asks from 2 February to Sunday 8 March. `SelectDetail` keeps earlier
    // days out of the cells.
    employee->praesenzzeitenMember()->FetchBySQLCondition(
        list, SqlHelper().BetweenDates("datum", IncMonth(start, -1), start + 6), "kern_id");
    if (!s) return;
    for (int i = 0; i < list->Count(); ++i)
        if (auto* time = dynamic_cast<TPraesenzZeit*>(list->GetKernObject(i))) {
            // The query depends on employee and date, so a loaded time that changes either may no
            // longer belong in the list, and the list has to be derived again.
            Subscribe(time->bearbeiterMember(), s, RequestResubscribe);
            Subscribe(time->datumMember(), s, RequestResubscribe);
        }
}

// Places nothing for a detail here: `GetIdxForDetail` watches what the rank depends on, and
// `SelectDetail` what decides a cell.
void TWochenPraesenzContainer::SubscribeToDetailGroup(TUserEintrag*, TKernSubscriber*) {}

// The rank is the number of other times of the same day that start strictly earlier. Starts of
// 08:00, 08:00 and 13:00 give 0, 0 and 2: equal starts share a rank and the next one is skipped,
// so ranks within a day can have gaps. A null detail gives 0.
int32_t TWochenPraesenzContainer::GetIdxForDetail(TPraesenzZeit* detail, TKernSubscriber* subscriber,
                                                  int32_t requestedEvent) {
    if (!detail) return 0;
    TKernObjectList* times = detailObjekteMember();
    // A time added to or removed from the list can shift the rank of the others.
    WatchMember(times, subscriber, requestedEvent);
    auto watch = [&](TPraesenzZeit* t) {
        Subscribe(t->datumMember(), subscriber, requestedEvent);
        Subscribe(t->vonMember(), subscriber, requestedEvent);
        Subscribe(t->bisMember(), subscriber, requestedEvent);
    };
    watch(detail);
    const TDateTime day = DayOfTime(detail);
    const TDateTime start = StartOf(detail);
    int32_t rank = 0;
    for (int i = 0; i < times->Count(); ++i) {
        auto* other = dynamic_cast<TPraesenzZeit*>(times->GetKernObject(i));
        if (!other || other == detail) continue;
        // Watched before the day is compared, because a time of another day can be moved to this
        // one and then count.
        watch(other);
        if (DayOfTime(other) == day && StartOf(other) < start) ++rank;
    }
    return rank;
}

// A row made for a presence time takes that time's rank and is linked to it, so `SelectDetail`
// finds the link at once. Without a time the row goes at the end: after a last row with index 2 it
// gets 3, in an empty table 0.
TTabellenZeile* TWochenPraesenzContainer::CreateZeile(TUserEintrag* detail) {
    TTabellenContainer::CreateZeile(detail);
    auto* row = TKernObject::CreateOfClass<TWochenPraesenzZeile>(GetKernSystem());
    if (auto* time = dynamic_cast<TPraesenzZeit*>(detail)) {
        row->zeileNeuMember()->SetAsBoolean(false);
        time->SetwochenzeileObject(nullptr);
        row->idxMember()->SetAsInteger(GetIdxForDetail(time));
        time->SetwochenzeileObject(row);
    } else {
        TKernObjectList* rows = zeilenMember();
        // Takes the last row's index, not the largest one, so the new number is free only while
        // the rows are ordered by index as in `CompareTo`.
        auto* last = rows->Count() > 0 ? dynamic_cast<TWochenPraesenzZeile*>(rows->GetKernObject(rows->Count() - 1)) : nullptr;
        row->idxMember()->SetAsInteger(last ? last->idxMember()->GetAsInteger() + 1 : 0);
    }
    // The row needs its owner: without it `SelectDetail` refuses every detail and
    // `CreateNewDetail` has no employee to set.
    row->SetownerObject(this);
    return row;
}

// Unlinks the times from the current rows before the base class derives the rows. `SelectDetail`
// prefers an existing link to the rank, so a link left standing could hold a time in a row its
// start no longer fits. The inner loop runs backwards because clearing a link can shorten the list
// it walks.
void TWochenPraesenzContainer::Derivezeilen(TKernElement* member, bool subscribe) {
    TKernSubscriber* s = subscribe ? zeilenSubscriber_.get() : nullptr;
    GetBearbeiter(s, RequestResubscribe);
    Subscribe(DatumMember(), s, RequestResubscribe);
    TKernMultiLink* rows = xzeilenMember();
    for (int i = 0; i < rows->Count(); ++i)
        if (auto* row = dynamic_cast<TWochenPraesenzZeile*>(rows->GetKernObject(i)))
            for (int t = row->praesenzeintraegeMember()->Count() - 1; t >= 0; --t)
                if (auto* time = dynamic_cast<TPraesenzZeit*>(row->praesenzeintraegeMember()->GetKernObject(t)))
                    time->SetwochenzeileObject(nullptr);
    TTabellenContainer::Derivezeilen(member, subscribe);
}

// ------------------------------------------------------------------- a row

bool TWochenPraesenzZeile::SelectDetail(TUserEintrag* detail, TDateTime von, TDateTime bis, TKernSubscriber* subscriber,
                                        int32_t requestedEvent) {
    auto* time = dynamic_cast<TPraesenzZeit*>(detail);
    if (!time) return false;
    // Subscribed before the day is tested, so that a time rejected now is looked at again when its
    // date changes.
    Subscribe(time->datumMember(), subscriber, requestedEvent);
    const TDateTime day = DayOfTime(time);
    if (day < von || day > bis) return false;
    auto* container = dynamic_cast<TWochenPraesenzContainer*>(ownerObject());
    if (!container) return false;
    Subscribe(time->wochenzeileMember(), subscriber, requestedEvent);
    // A link to a row still in the table decides alone, whatever the rank says. A link to a row
    // that has left the table is ignored and the rank decides.
    if (TWochenPraesenzZeile* linked = time->wochenzeileObject(); linked && container->xzeilenMember()->IndexOf(linked) >= 0)
        return linked == this;
    Subscribe(idxMember(), subscriber, requestedEvent);
    if (container->GetIdxForDetail(time, subscriber, requestedEvent) != idxMember()->GetAsInteger()) return false;
    // Selecting has a side effect: the match is stored as a link, and later calls for this time
    // end at the link test above.
    time->SetwochenzeileObject(this);
    return true;
}

void TWochenPraesenzZeile::ParseExpression(const std::string& fullExpression, int32_t& day,
                                           std::string& detailExpression) {
    // "praes3.oclastype(PraesenzZeit).von" gives day 3 and the detail expression "von". The
    // `false` below keeps the expression's case as written.
    static const TSqlRegex cell("^praes(.)(?:->|.)oclastype\\(PraesenzZeit\\)(?:\\.|->)(.*)$", TSqlRegex::kCaseless);
    tabellen::ParseCell(cell, fullExpression, "TWochenPraesenzZeile.ParseExpression: parse error, expression not supported.",
                        false, day, detailExpression);
}

// `N` is both part of the member names and the day index passed on, so `praes0` is Monday and
// `praes6` Sunday.
#define KALMOR_PRESENCE_DAY(N)                                                                              \
    void TWochenPraesenzZeile::Derivepraes##N(TKernElement*, bool subscribe) {                              \
        praes##N##Member()->SetKernObject(DeriveDetailObject(N, subscribe ? praes##N##Subscriber_.get() : nullptr, true)); \
    }
KALMOR_PRESENCE_DAY(0)
KALMOR_PRESENCE_DAY(1)
KALMOR_PRESENCE_DAY(2)
KALMOR_PRESENCE_DAY(3)
KALMOR_PRESENCE_DAY(4)
KALMOR_PRESENCE_DAY(5)
KALMOR_PRESENCE_DAY(6)
#undef KALMOR_PRESENCE_DAY

int32_t TWochenPraesenzZeile::CompareTo(TTabellenZeile* zeile) {
    auto* other = dynamic_cast<TWochenPraesenzZeile*>(zeile);
    // A row of another class has no index to compare, so the base class decides the order.
    if (!other) return TTabellenZeile::CompareTo(zeile);
    const int32_t a = idxMember()->GetAsInteger(), b = other->idxMember()->GetAsInteger();
    return a < b ? -1 : (a > b ? 1 : 0);
}

// The link to this row matters because the new time has no `von` yet: its start is 0 and its rank
// would be 0, even when the user typed into the row with index 2. Employee, date and link are set
// inside the callback, so they are in place when the time is saved.
TUserEintrag* TWochenPraesenzZeile::CreateNewDetail(int32_t day) {
    TTabellenContainer* container = ownerObject();
    auto* time = TKernObject::CreateOfClass<TPraesenzZeit>(GetKernSystem());
    tabellen::SaveNewDetail(this, time, [&] {
        time->SetbearbeiterObject(container ? container->GetBearbeiter() : nullptr);
        time->datumMember()->SetAsDate(tabellen::DayDate(this, day));
        time->SetwochenzeileObject(this);
    });
    return time;
}

bool TWochenPraesenzZeile::DeleteDetail(TUserEintrag* detailObj, const std::string& expression) {
    auto* time = dynamic_cast<TPraesenzZeit*>(detailObj);
    if (!time) return false;
    // The time goes only if the member that is not being cleared is empty. With 08:00 to 12:00,
    // clearing `von` answers false and deletes nothing. False also stands for a failed delete, so
    // the caller cannot tell the two apart.
    const bool alone = (text::SameText(expression, "von") && time->bisMember()->IsNull()) ||
                       (text::SameText(expression, "bis") && time->vonMember()->IsNull());
    return alone && tabellen::DeleteLogged(time, "TWochenPraesenzZeilt.DeleteDetail: error deleting detailobject: ");
}

TKernValueTypeInfo* TWochenPraesenzZeile::DetailTypeInfo() {
    return GetKernSystem()->GetSystemTypeInfo()->GetClassTypeInfoByExpressionName("PraesenzZeit");
}

}  // namespace kalmor
