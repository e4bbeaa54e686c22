/*
 * Does the calendar arithmetic of the planning intervals and loads, sums and writes the resource
 * links that hold the plan. Loading turns a filter and a period into SQL conditions that reach
 * back far enough to catch links begun earlier, so readers of the result must test the overlap
 * themselves. Summing lays the links out day by day and lets the finer interval win. Writing
 * relies on that precedence: it replaces links of finer intervals, leaves coarser ones in place,
 * and checks the right and the value before it changes a link.
 */
#include "business/resources/ResourcePlan.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "base/Exception.h"
#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassSupport.h"
#include "business/core/Sync.h"
#include "business/core/SystemContext.h"
#include "business/common/glbProjekt.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/xonUtils.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateCalc.h"

namespace kalmor {

// ------------------------------------------------------------------ intervals

TDateTime IntervalStart(TDateTime day, int32_t intervall) {
    day = DateOf(day);
    if (intervall == kIntervallWoche) return FirstDayOfWeek(day);
    if (intervall == kIntervallMonat) return FirstDayOfMonth(day);
    return day;
}

// The end is the last day inside the interval, not the first one after it: any day of February
// 2024 gives 29 February with a monthly interval.
TDateTime IntervalEnd(TDateTime day, int32_t intervall) {
    day = DateOf(day);
    if (intervall == kIntervallWoche) return FirstDayOfWeek(day) + 6;
    if (intervall == kIntervallMonat) return DateOf(LastDayOfMonth(day));
    return day;
}

// Days and weeks are simply added, so start must already be the start of an interval; only months
// are snapped here. Two months from 31 January gives 1 March.
TDateTime NextIntervalStart(TDateTime start, int32_t intervall, int32_t count) {
    if (intervall == kIntervallWoche) return start + 7.0 * count;
    if (intervall == kIntervallMonat) return FirstDayOfMonth(IncMonth(FirstDayOfMonth(start), count));
    return start + count;
}

// Gives the last day of a window of count intervals and expects an aligned start: 7 weeks from
// Monday 1 January 2024 end on Sunday 18 February, 2 months from 1 March on 30 April.
TDateTime WindowEnd(TDateTime start, int32_t count, int32_t intervall) {
    if (intervall == kIntervallWoche) return start + 7.0 * count - 1;
    if (intervall == kIntervallMonat) return DateOf(IncMonth(start, count)) - 1;
    return start + count - 1;
}

// ------------------------------------------------------------------ loading

namespace {

// The first object alone decides which member is filtered, so a filter must hold objects of one
// kind. A null first object matches none of the casts and ends in the exception, where it is named
// "nil".
std::string FilterMember(TKernObject* first) {
    if (dynamic_cast<TProjektbearbeiter*>(first)) return "bearbeiter";
    if (dynamic_cast<TProjekt*>(first)) return "projekt";
    if (dynamic_cast<TProjektPhase*>(first)) return "phase";
    throw Exception(Format("Error in LoadResourceLinks: filterList-Element of type %s not allowed.",
                           {first ? first->GetKernClassRTInfo()->GetObjectClass()->Name : std::string("nil")}));
}

std::string DateCondition(TDateTime von, TDateTime bis) {
    // The value -1 stands for an open end of the period.
    const bool hasVon = von != -1, hasBis = bis != -1;
    // The condition tests the start of a link, but a weekly or monthly link that covers von may
    // start earlier. The bound therefore moves to the earlier of the two interval starts:
    // Wednesday 14 February 2024 goes back to the 1st, Friday 1 March 2024 to Monday 26 February.
    if (hasVon) von = std::min(FirstDayOfMonth(DateOf(von)), FirstDayOfWeek(DateOf(von)));
    if (hasVon && hasBis) return SqlHelper().BetweenDates("datum", von, DateOf(bis));
    if (hasVon) return "datum > " + SqlHelper().QuotedDate(von - 1);
    if (hasBis) return "datum < " + SqlHelper().QuotedDate(DateOf(bis) + 1);
    return std::string();
}

std::vector<TKernObject*> ObjectsOf(TKernObjectList* list) {
    std::vector<TKernObject*> objects;
    if (!list) return objects;
    objects.reserve(static_cast<size_t>(list->Count()));
    for (int i = 0; i < list->Count(); ++i) objects.push_back(list->GetKernObject(i));
    return objects;
}

std::vector<TResourceLink*> LinksOf(TKernObjectList* list) {
    std::vector<TResourceLink*> links;
    if (!list) return links;
    links.reserve(static_cast<size_t>(list->Count()));
    for (int i = 0; i < list->Count(); ++i)
        if (auto* link = dynamic_cast<TResourceLink*>(list->GetKernObject(i))) links.push_back(link);
    return links;
}

}  // namespace

std::vector<std::string> ResourceLinkConditions(const std::vector<TKernObject*>& filter, TDateTime von,
                                                TDateTime bis) {
    const std::string dates = DateCondition(von, bis);
    std::vector<std::string> conditions;
    // No filter means no restriction by object: a single condition with the dates, which is empty
    // if both ends are open too.
    if (filter.empty()) {
        conditions.push_back(dates);
        return conditions;
    }
    const std::string member = FilterMember(filter.front());
    // Long filters are cut into batches with a condition each, which keeps the id lists short. The
    // dates are repeated in every condition, as each is run as a query of its own.
    for (size_t from = 0; from < filter.size(); from += kLoadBatchSize) {
        std::string ids;
        // A null entry is written as -1, so the list in the condition stays well formed.
        for (size_t i = from; i < std::min(filter.size(), from + kLoadBatchSize); ++i)
            ids += (ids.empty() ? "" : ",") + std::to_string(filter[i] ? KernDbValueOf(filter[i]->GetId()) : -1);
        const std::string in = Format("%s in (%s)", {member, ids});
        conditions.push_back(dates.empty() ? in : Format("(%s) AND (%s)", {in, dates}));
    }
    return conditions;
}

void LoadResourceLinks(const std::vector<TKernObject*>& filter, TKernObjectList* result, TDateTime von,
                       TDateTime bis) {
    const std::vector<std::string> conditions = ResourceLinkConditions(filter, von, bis);
    // The selection is made by the database, so pending changes have to be saved before it. The
    // conditions are built earlier, and a filter of the wrong kind throws before this save.
    SaveBeforeReading();
    TKernSystem* system = TKernSystem::DefaultSystem();
    TKernClassRTInfo* info = system->GetSystemRTInfo()->FindClassByExpressionName("ResourceLink");
    // The order by datum holds within one condition; with several batches the result as a whole
    // isn't sorted.
    for (const std::string& condition : conditions) system->FetchObjectsBySQLCondition(result, info, condition, "datum");
}

void LoadResourceLinks(TKernObjectList* filter, TKernObjectList* result, TDateTime von, TDateTime bis) {
    LoadResourceLinks(ObjectsOf(filter), result, von, bis);
}

// ------------------------------------------------------------------ sums

namespace {

// Two links compete for the same day only if employee, project and phase all agree; otherwise
// their minutes add up.
bool SameKey(TResourceLink* a, TResourceLink* b) {
    return a->bearbeiterMember()->GetObjectId() == b->bearbeiterMember()->GetObjectId() &&
           a->projektMember()->GetObjectId() == b->projektMember()->GetObjectId() &&
           a->phaseMember()->GetObjectId() == b->phaseMember()->GetObjectId();
}

TDateTime StartOf(TResourceLink* link) { return DateOf(link->datumMember()->GetAsDateTime()); }
TDateTime EndOf(TResourceLink* link) { return DateOf(link->endDatumMember()->GetAsDateTime()); }

}  // namespace

// Adds up the planned minutes from von to bis, both included. For each day and key just the link
// with the finest interval counts: a monthly link for April with 3000 minutes spread evenly gives
// 100 a day, and a daily link of 480 on the 10th replaces that day's 100, so the month sums to 29
// * 100 + 480 = 3380.
double SumResourcePlanMinutes(const std::vector<TResourceLink*>& links, bool& hasValue, TKernSubscriber* subscriber,
                              int32_t requestedEvent, TDateTime von, TDateTime bis) {
    hasValue = false;
    if (links.empty()) return 0;
    // An open end is taken from the link that ends last. An early start needs no such step, as von
    // is raised to the first link further down.
    if (bis == -1) {
        bis = EndOf(links.front());
        for (TResourceLink* link : links) bis = std::max(bis, EndOf(link));
    }
    von = DateOf(von);
    bis = DateOf(bis);
    // A single link that matches the period exactly returns its plan as stored, without the detour
    // through daily shares.
    if (links.size() == 1 && StartOf(links.front()) == von && EndOf(links.front()) == bis) {
        TResourceLink* link = links.front();
        Subscribe(link->planMinutenMember(), subscriber, requestedEvent);
        if (link->planMinutenMember()->IsNull()) return 0;
        hasValue = true;
        return link->planMinutenMember()->GetAsInteger();
    }
    // No link covers a day before the first of them.
    TDateTime first = bis + 1;
    for (TResourceLink* link : links) first = std::min(first, StartOf(link));
    von = std::max(von, first);
    // The period lies wholly before the first link or is reversed. Returning here also keeps the
    // number of days below positive.
    if (bis < von) return 0;
    const auto days = static_cast<size_t>(bis - von) + 1;
    std::vector<std::vector<TResourceLink*>> buckets(days);
    for (TResourceLink* link : links) {
        const TDateTime from = std::max(von, StartOf(link)), to = std::min(bis, EndOf(link));
        for (TDateTime d = from; d <= to; d += 1) {
            std::vector<TResourceLink*>& bucket = buckets[static_cast<size_t>(d - von)];
            // A bucket holds at most one link per key. On the same interval the link that came
            // first stays, so the order of the list decides between duplicates.
            auto same = std::find_if(bucket.begin(), bucket.end(), [link](TResourceLink* o) { return SameKey(o, link); });
            if (same == bucket.end()) bucket.push_back(link);
            else if (link->intervallMember()->GetAsInteger() < (*same)->intervallMember()->GetAsInteger()) *same = link;
        }
    }
    double result = 0;
    std::vector<TResourceLink*> contributing;
    for (size_t i = 0; i < days; ++i)
        for (TResourceLink* link : buckets[i]) {
            const TDateTime day = von + static_cast<double>(i);
            // The day is counted from the start of the link, not of the period, because the daily
            // weights belong to the link. No subscriber is passed, since this runs once per day
            // and the subscriptions follow below.
            result += link->PlanMinutenForDay(static_cast<int32_t>(day - StartOf(link)), nullptr, requestedEvent);
            // A plan of 0 counts as a value, an unset plan doesn't, so callers can show an empty
            // cell instead of 0.
            if (!link->planMinutenMember()->IsNull()) hasValue = true;
            if (subscriber && std::find(contributing.begin(), contributing.end(), link) == contributing.end())
                contributing.push_back(link);
        }
    // Each link that stands in a bucket is subscribed once, however many days it covers.
    for (TResourceLink* link : contributing) {
        Subscribe(link->planMinutenMember(), subscriber, requestedEvent);
        Subscribe(link->dailyResourceMinutesMember(), subscriber, requestedEvent);
    }
    return result;
}

double SumResourcePlanMinutes(TKernObjectList* links, bool& hasValue, TKernSubscriber* subscriber,
                              int32_t requestedEvent, TDateTime von, TDateTime bis) {
    return SumResourcePlanMinutes(LinksOf(links), hasValue, subscriber, requestedEvent, von, bis);
}

// ------------------------------------------------------------------ writing

bool MayWriteResourcePlanOf(TProjektbearbeiter* bearbeiter, TProjekt* projekt, TKernSubscriber* subscriber) {
    TQorSession* session = glbProjekt::Session();
    if (session) Subscribe(session->LoginMember(), subscriber, RequestResubscribe);
    TProjektbearbeiter* login = SessionLogin(session);
    // The test for a login keeps a missing login and a missing employee from matching each other
    // as two nulls.
    if (login && bearbeiter == login) return true;
    return projekt && projekt->HasProjektleiterRight(session, subscriber);
}

bool MaySetResourcePlanMinutes(TProjektbearbeiter* bearbeiter, TProjekt* projekt, TProjektPhase* phase,
                               TKernSubscriber* subscriber, bool& isFinal) {
    isFinal = false;
    const bool result = MayWriteResourcePlanOf(bearbeiter, projekt, subscriber);
    if (!projekt) return result;
    Subscribe(projekt->ResourcePlanPhasesMember(), subscriber, RequestReevaluate);
    const bool byPhases = projekt->ResourcePlanPhasesMember()->GetAsBoolean();
    // The project plans either by phases or as a whole. A phase where it plans as a whole, or none
    // where it plans by phases, is refused, and as a final decision, so that not even the project
    // leader may write there.
    if (byPhases != (phase != nullptr)) {
        isFinal = true;
        return false;
    }
    return result;
}

namespace {

TResourceLink* NewLink(TProjektbearbeiter* bearbeiter, TProjekt* projekt, TProjektPhase* phase, TDateTime datum,
                       int32_t intervall) {
    auto* link = static_cast<TResourceLink*>(
        TKernSystem::DefaultSystem()->CreateNewObjectByExpressionName("ResourceLink"));
    link->SetbearbeiterObject(bearbeiter);
    link->SetprojektObject(projekt);
    link->SetphaseObject(phase);
    link->datumMember()->SetAsDate(datum);
    link->intervallMember()->SetAsInteger(intervall);
    return link;
}

// Looks for another daily link with the same key on that day. The list is the one read before the
// changes, so links created while splitting aren't found in it.
bool HasDayLinkAt(const std::vector<TResourceLink*>& links, TResourceLink* of, TDateTime day) {
    return std::any_of(links.begin(), links.end(), [&](TResourceLink* l) {
        return l != of && l->intervallMember()->GetAsInteger() == kIntervallTag && StartOf(l) == day && SameKey(l, of);
    });
}

}  // namespace

// Sets the plan of one interval, where datum may be any day in it. A number is stored in the link
// of the same interval, which is created if missing; an empty value deletes it. Links of finer
// intervals are dissolved in both cases.
void SetResourcePlanMinutes(TProjektbearbeiter* bearbeiter, TProjekt* projekt, TProjektPhase* phase, TDateTime datum,
                            int32_t intervall, const Variant& value, TResourceContainer* container,
                            TKernObjectList* links) {
    const TDateTime p1 = IntervalStart(datum, intervall), p2 = IntervalEnd(datum, intervall);
    // A given phase overrules the project that was passed in, so the right is checked for the
    // project the phase belongs to.
    if (phase) projekt = phase->GetProjekt();
    bool isFinal = false;
    if (!MaySetResourcePlanMinutes(bearbeiter, projekt, phase, nullptr, isFinal))
        throw Exception("write access denied to resource data");
    // The value is checked before any link changes.
    const bool empty = value.IsEmptyOrNull() || value.AsString().empty();
    const int32_t minutes = empty ? 0 : value.AsInteger();

    std::unique_ptr<TKernObjectList> loaded;
    // Links handed in are used as they are and must cover the interval; otherwise they are loaded
    // for the employee or, without one, for the project.
    if (!links) {
        loaded.reset(TKernObjectList::CreateTypedList(TKernSystem::DefaultSystem(), TResourceLink::StaticClass()));
        std::vector<TKernObject*> filter;
        if (bearbeiter) filter.push_back(bearbeiter);
        else filter.push_back(projekt);
        LoadResourceLinks(filter, loaded.get(), p1, p2);
        links = loaded.get();
    }
    const std::vector<TResourceLink*> all = LinksOf(links);
    std::vector<TResourceLink*> candidates;
    // The list is wider than needed: the loading filters by one object and reaches back before p1.
    // So the key is compared in full and the link must overlap the interval.
    for (TResourceLink* l : all)
        if (l->bearbeiterObject() == bearbeiter && l->projektObject() == projekt && l->phaseObject() == phase &&
            StartOf(l) <= p2 && EndOf(l) >= p1)
            candidates.push_back(l);

    // The system context covers the changes, not the save below.
    std::optional<TSystemContext> context(std::in_place);
    TResourceLink* toUpdate = nullptr;
    // Walking backwards makes the earliest link in the list the one updated if several have the
    // same interval.
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        TResourceLink* l = *it;
        const int32_t own = l->intervallMember()->GetAsInteger();
        if (own == intervall) {
            toUpdate = l;
        } else if (own < intervall) {
            const TDateTime from = StartOf(l), to = EndOf(l);
            // Days outside the interval keep their share as daily links. When February 2024 is
            // planned, a weekly link from 29 January to 4 February with 700 evenly spread minutes
            // leaves 100 each on 29, 30 and 31 January.
            for (TDateTime d = from; d <= to; d += 1) {
                if (d >= p1 && d <= p2) continue;
                const double share = l->PlanMinutenForDay(static_cast<int32_t>(d - from), nullptr, RequestReevaluate);
                const auto rounded = static_cast<int32_t>(std::nearbyint(share));
                // A share that rounds to 0 needs no link, and a day that already has a daily link
                // took its minutes from there before, so a second one would compete with it.
                if (rounded == 0 || HasDayLinkAt(all, l, d)) continue;
                NewLink(bearbeiter, projekt, phase, d, kIntervallTag)->planMinutenMember()->SetAsInteger(rounded);
            }
            // Deleted only after the loop, which still reads the shares from this link.
            l->DeleteEintrag();
            if (container) container->ResourceLinksMember()->SetDeriverState(KernDeriverValueOutOfDate);
        }
    }
    // A value of 0 isn't empty: it is stored as a plan of 0 and then wins over a coarser link,
    // while deleting the link lets the coarser one show through again.
    if (!empty) {
        if (!toUpdate) toUpdate = NewLink(bearbeiter, projekt, phase, p1, intervall);
        toUpdate->planMinutenMember()->SetAsInteger(minutes);
    } else if (toUpdate) {
        toUpdate->DeleteEintrag();
    }
    context.reset();
    GetSyncManager().UpdateDatabase();
}

}  // namespace kalmor
