/*
 * Derives the resource planning grid: rows and dated columns of a container, the plan, actual,
 * available and remaining minutes in them, and the grid's column definitions. The container loads
 * links and work sums once for its parent entry; rows take their share, and columns cut out the
 * part that overlaps their dates. Each deriver subscribes to what it reads, so a changed date,
 * link or row object leads to a new derivation. Data flows the other way when a plan cell is
 * written: the entry goes to SetResourcePlanMinutes. The derivers are registered by name during
 * static initialisation.
 */
#include "business/resources/ResourcenDeriver.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/Exception.h"
#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassSupport.h"
#include "business/core/ListedObjects.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/core/Sync.h"
#include "business/evaluations/Deriver.h"
#include "business/evaluations/GroupProcessor.h"
#include "business/resources/ResourcePlan.h"
#include "business/users/BUsers.h"
#include "business/worktime/Arbeitszeiten.h"
#include "foundation/CurrencyMath.h"
#include "foundation/xonUtils.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateCalc.h"
#include "platform/LocaleCompare.h"

namespace kalmor {

namespace resources {

// A missing container and a container without a parent both give nullptr, so callers test one
// result.
TKernObject* ParentOf(TResourceContainer* container) {
    return container ? container->ParentEintragMember()->GetKernObject() : nullptr;
}

// The parent is asked first: below an employee the rows are projects or phases, and below a
// project or phase the rows are the employees. The result is nullptr when neither is one.
TProjektbearbeiter* EmployeeOf(TKernObject* parent, TKernObject* rowObject) {
    if (auto* employee = dynamic_cast<TProjektbearbeiter*>(parent)) return employee;
    return dynamic_cast<TProjektbearbeiter*>(rowObject);
}

// RunSums calls this at the start of each derivation, when the state is KernDeriverDeriving and
// has to stay so. For a call from elsewhere the list is marked current first, because otherwise
// touching it could start the derivation whose results are about to go.
void FreeSums(TKernObjectList* sums) {
    // What the last derivation left, without deriving again.
    if (sums->GetDeriverState() != KernDeriverDeriving) sums->SetDeriverState(KernDeriverCurrent);
    DeleteListedObjects(sums);
}

}  // namespace resources

namespace {

using resources::EmployeeOf;
using resources::ParentOf;

// A null date becomes day 0 and the time of day is cut off, so dates can be compared as whole
// days. A link with a null endDatum thus ends on day 0 and overlaps no column that starts later.
TDateTime Day(TBADate* date) { return date->IsNull() ? 0 : DateOf(date->GetAsDateTime()); }

// The member of links and sums that names an object of that kind.
std::string MemberOfKind(TKernObject* o) {
    // The result serves both as a column name in the SQL condition of the future links and as the
    // selector in SumMatches. Whatever is neither employee nor phase, nullptr included, counts as
    // "projekt".
    if (dynamic_cast<TProjektbearbeiter*>(o)) return "bearbeiter";
    if (dynamic_cast<TProjektPhase*>(o)) return "phase";
    return "projekt";
}

// -1 stands for "no object", so a condition can still be built without one.
int32_t DbId(TKernObject* o) { return o ? KernDbValueOf(o->GetId()) : -1; }

// The phase and its sub-phases, all levels.
void AddPhaseTree(TProjektPhase* phase, std::vector<TProjektPhase*>& tree) {
    // The phase itself comes first, then each sub-phase followed by its own sub-phases. RunSums
    // needs the full tree as its filter, since work may be booked at a lower level than the parent
    // phase.
    tree.push_back(phase);
    TKernMultiLink* subs = phase->SubPhasenMember();
    for (int i = 0; i < subs->Count(); ++i)
        if (auto* sub = dynamic_cast<TProjektPhase*>(subs->GetKernObject(i))) AddPhaseTree(sub, tree);
}

// Climbs from the phase to its parents instead of searching down from the root. With A above B
// above C, (A, C) is found after two steps up, while (C, A) ends at the top without a match. An
// object that is no phase, or nullptr, gives false.
bool InPhaseTree(TProjektPhase* root, TKernObject* phase) {
    for (auto* p = dynamic_cast<TProjektPhase*>(phase); p; p = p->ParentPhaseObject())
        if (p == root) return true;
    return false;
}

// Sets the list to the objects, leaving it untouched when it holds them
// already (so that nothing that reads it derives again).
void AssignObjects(TKernObjectList* list, const std::vector<TKernObject*>& objects) {
    // Compares identity and order: the same objects in another sequence count as a change and
    // refill the list.
    bool same = list->Count() == static_cast<int>(objects.size());
    for (int i = 0; same && i < list->Count(); ++i) same = list->GetKernObject(i) == objects[static_cast<size_t>(i)];
    if (same) return;
    list->Clear();
    for (TKernObject* o : objects) list->AddKernObject(o);
}

// Keeps the order of the list and skips entries that are no links. The pointers are borrowed, so
// the list has to keep its links while the vector is in use.
std::vector<TResourceLink*> LinksIn(TKernObjectList* list) {
    std::vector<TResourceLink*> links;
    links.reserve(static_cast<size_t>(list->Count()));
    for (int i = 0; i < list->Count(); ++i)
        if (auto* l = dynamic_cast<TResourceLink*>(list->GetKernObject(i))) links.push_back(l);
    return links;
}

// The first argument merely supplies the kern system; the list belongs to the returned pointer and
// goes with it.
std::unique_ptr<TKernObjectList> NewList(TKernObject* owner, TClass cls) {
    return std::unique_ptr<TKernObjectList>(TKernObjectList::CreateTypedList(owner->GetKernSystem(), cls));
}

// ------------------------------------------------------------ container

class TResourceContainerDeriver : public TObjectListDeriver {
public:
    using TObjectListDeriver::TObjectListDeriver;
    // The cast is unchecked, so these derivers may be registered for members of TResourceContainer
    // alone.
    TResourceContainer* Container() const { return static_cast<TResourceContainer*>(GetObject()); }
};

// Builds the rows in steps: fetch the linked objects, sort them, drop unassigned ones, insert a
// project row ahead of its phases, then fit the existing rows and columns to the result by
// position. Reusing rows and columns spares the derivers hanging on them a needless rebuild.
class TResourceContainerZeilenDeriver : public TResourceContainerDeriver {
public:
    using TResourceContainerDeriver::TResourceContainerDeriver;
    void Derive(TKernSubscriber* subscriber, bool resubscribe) override {
        // Subscriptions are passed on in a resubscribing run; a plain reevaluation works with
        // nullptr here and relies on the subscriptions made before. The other derivers follow the
        // same pattern.
        TKernSubscriber* s = resubscribe ? subscriber : nullptr;
        TResourceContainer* c = Container();
        Subscribe(c->intervallCountMember(), s, RequestReevaluate);
        Subscribe(c->intervallTypMember(), s, RequestReevaluate);
        Subscribe(c->startDatumMember(), s, RequestReevaluate);
        Subscribe(c->ParentEintragMember(), s, RequestResubscribe);
        std::vector<TKernObject*> objects;
        // Without a user entry as parent or without a role no objects are collected, and the loops
        // at the end then delete all rows.
        auto* parent = dynamic_cast<TUserEintrag*>(ParentOf(c));
        TLinkRolle* role = c->RolleObject();
        if (parent && role) {
            std::unique_ptr<TKernObjectList> linked = NewList(c, TBusinessClassesRoot::StaticClass());
            role->GetLinks(parent, linked.get(), s, RequestResubscribe);
            for (int i = 0; i < linked->Count(); ++i)
                if (TKernObject* o = linked->GetKernObject(i)) objects.push_back(o);
        }
        // The role may leave the detail class open, so the first object decides as well. The sort
        // key below casts without a check and therefore relies on a list that is all phases once
        // this is true.
        const bool phaseRows = c->GetDetailClass(s, RequestResubscribe) == TProjektPhase::StaticClass() ||
                               (!objects.empty() && dynamic_cast<TProjektPhase*>(objects.front()));
        if (phaseRows) {
            auto key = [](TKernObject* o) {
                auto* phase = static_cast<TProjektPhase*>(o);
                TProjekt* projekt = phase->GetProjekt();
                // A phase without a project sorts under an empty code, and a null orderIdx counts
                // as 0.
                return std::make_pair(projekt ? projekt->CodeMember()->GetAsString() : std::string(),
                                      phase->orderIdxMember()->IsNull() ? 0 : phase->orderIdxMember()->GetAsInteger());
            };
            // Orders by project code, then by orderIdx: (B,0), (A,2), (A,1) become (A,1), (A,2),
            // (B,0). Bringing the phases of a project together is what lets the loop further down
            // give the project a single row before them.
            std::stable_sort(objects.begin(), objects.end(), [&](TKernObject* a, TKernObject* b) {
                const auto ka = key(a), kb = key(b);
                const int byCode = LocaleCompareText(ka.first, kb.first);
                return byCode != 0 ? byCode < 0 : ka.second < kb.second;
            });
        } else {
            // The names are computed once per object and sorted along with it, so the comparison
            // does not have to build them again and again.
            std::vector<std::pair<std::string, TKernObject*>> named;
            for (TKernObject* o : objects) named.emplace_back(o->GetStringRepresentation(1), o);
            std::stable_sort(named.begin(), named.end(),
                             [](const auto& a, const auto& b) { return LocaleCompareText(a.first, b.first) < 0; });
            for (size_t i = 0; i < named.size(); ++i) objects[i] = named[i].second;
        }
        // Only actively assigned phases below an employee, only actively
        // assigned employees below a phase.
        if (auto* employee = dynamic_cast<TProjektbearbeiter*>(parent); employee && phaseRows)
            std::erase_if(objects, [&](TKernObject* o) {
                // Objects of another kind are kept, as the test applies to phases. The subscriber
                // goes into the check, so a changed assignment can bring a dropped phase back.
                auto* phase = dynamic_cast<TProjektPhase*>(o);
                return phase && !phase->BearbeiterAssigned(employee, true, s, RequestResubscribe);
            });
        // The mirror case of the filter above, with the phase as parent and the employees as rows.
        if (auto* phase = dynamic_cast<TProjektPhase*>(parent))
            std::erase_if(objects, [&](TKernObject* o) {
                auto* employee = dynamic_cast<TProjektbearbeiter*>(o);
                return employee && !phase->BearbeiterAssigned(employee, true, s, RequestResubscribe);
            });

        std::vector<TKernObject*> rowObjects;
        // Remembers the project last shown, so a project row is added when the project changes.
        // Phases P1 and P2 of X and P3 of Y give the rows X, P1, P2, Y, P3. A phase without a
        // project gets no row above it.
        TKernObject* previousProjekt = nullptr;
        for (TKernObject* o : objects) {
            if (auto* phase = dynamic_cast<TProjektPhase*>(o)) {
                TProjekt* projekt = phase->GetProjekt();
                if (projekt && projekt != previousProjekt) rowObjects.push_back(projekt);
                previousProjekt = projekt;
            } else {
                // An object that is itself a project is remembered too: phases of it that follow
                // directly do not add it a second time.
                previousProjekt = o;
            }
            rowObjects.push_back(o);
        }

        TKernMultiLink* rows = c->xzeilenMember();
        const TDateTime start = Day(c->startDatumMember());
        const int32_t intervall = c->intervallTypMember()->GetAsInteger();
        // Moves the start back to the beginning of its interval. A weekly grid whose start date is
        // a Wednesday has its first column on that week's Monday, which is also the datum a week
        // link carries.
        const TDateTime first = IntervalStart(start, intervall);
        for (size_t r = 0; r < rowObjects.size(); ++r) {
            TResourceZeile* row = r < static_cast<size_t>(rows->Count())
                                      ? static_cast<TResourceZeile*>(rows->GetKernObject(static_cast<int>(r)))
                                      : nullptr;
            // A missing row is tied to the container through its back reference; nothing is added
            // to the row list by hand. The columns further down are made the same way.
            if (!row) {
                row = TKernObject::CreateOfClass<TResourceZeile>(c->GetKernSystem());
                row->SetrescontainerObject(c);
            }
            // Written on a real change only, because the row and column derivers subscribe to the
            // row object and would all run again.
            if (row->detailObjMember()->GetKernObject() != rowObjects[r])
                row->detailObjMember()->SetKernObject(rowObjects[r]);
            TKernMultiLink* columns = row->spaltenMember();
            TDateTime day = first;
            // Creates the full number of columns whatever intervallCount says. The count limits
            // which of them the grid shows, so changing it needs no new columns.
            for (int k = 0; k < kMaxIntervals; ++k) {
                TResourceSpalte* column =
                    k < columns->Count() ? static_cast<TResourceSpalte*>(columns->GetKernObject(k)) : nullptr;
                if (!column) {
                    column = TKernObject::CreateOfClass<TResourceSpalte>(c->GetKernSystem());
                    column->SetzeileObject(row);
                }
                // The date is compared first for the same reason as the row object: the column's
                // plan, sum and capacity values depend on it.
                if (column->datumMember()->IsNull() || Day(column->datumMember()) != day)
                    column->datumMember()->SetAsDate(day);
                day = NextIntervalStart(day, intervall);
            }
            // Surplus columns are taken from the end, so the positions of those already dated stay
            // as they are. The loop relies on Delete taking the column out of the member.
            while (columns->Count() > kMaxIntervals)
                static_cast<TResourceSpalte*>(columns->GetKernObject(columns->Count() - 1))->Delete();
        }
        // Rows beyond the last row object go in the same way, from the end.
        while (rows->Count() > static_cast<int>(rowObjects.size()))
            static_cast<TResourceZeile*>(rows->GetKernObject(rows->Count() - 1))->Delete();
        // The derived list mirrors the stored rows. When nothing has changed AssignObjects leaves
        // it alone, and derivers watching the list are not set off.
        std::vector<TKernObject*> ordered;
        for (int i = 0; i < rows->Count(); ++i) ordered.push_back(rows->GetKernObject(i));
        AssignObjects(GetList(), ordered);
    }
};

// The work of the parent's rows, grouped by the row objects (and periods).
void RunSums(TResourceContainer* c, TKernObjectList* target, TDateTime from, TDateTime to, bool byPeriod) {
    // The sums of the last run are removed before anything can return, so a container without a
    // usable parent ends up with an empty list.
    resources::FreeSums(target);
    // The sums are read from the database, so pending changes have to be stored first to be
    // counted.
    SaveBeforeReading();
    TKernObject* parent = ParentOf(c);
    if (!parent) return;
    // The processor keeps a bare pointer to this list. Declared before the processor, the list is
    // destroyed after it and stays valid through Execute.
    std::unique_ptr<TKernObjectList> filter = NewList(c, TBusinessClassesRoot::StaticClass());
    TGroupProcessor processor;
    processor.SkipFlatRate = true;
    processor.UseDateCondition = true;
    processor.DateFrom = from;
    processor.DateTo = to;
    std::string groupBy;
    if (auto* employee = dynamic_cast<TProjektbearbeiter*>(parent)) {
        filter->AddKernObject(employee);
        processor.BearbeiterList = filter.get();
        // Grouping by project as well as phase keeps the project on each sum, so the project row
        // above the phases finds its work too.
        groupBy = c->GetDetailClass(nullptr, RequestReevaluate) == TProjektPhase::StaticClass() ? "PROJEKT,PHASE"
                                                                                                : "PROJEKT";
    } else if (auto* phase = dynamic_cast<TProjektPhase*>(parent)) {
        // The filter holds the phase with all its sub-phases, so work booked on a sub-phase counts
        // for the parent phase.
        std::vector<TProjektPhase*> tree;
        AddPhaseTree(phase, tree);
        for (TProjektPhase* p : tree) filter->AddKernObject(p);
        processor.PhaseList = filter.get();
        groupBy = "BEARBEITER";
    } else if (auto* projekt = dynamic_cast<TProjekt*>(parent)) {
        filter->AddKernObject(projekt);
        processor.ProjektList = filter.get();
        groupBy = "BEARBEITER";
    } else {
        // A parent of another kind has no work to group, and the list stays empty.
        return;
    }
    // The period is a further group key: an employee with phase rows in a weekly grid gives
    // "PROJEKT,PHASE,WEEK". Any code other than week or month groups by day. Without a period
    // there is one sum per row object for the whole range.
    if (byPeriod) {
        const int32_t intervall = c->intervallTypMember()->GetAsInteger();
        groupBy += intervall == kIntervallWoche ? ",WEEK" : intervall == kIntervallMonat ? ",MONTH" : ",DAY";
    }
    processor.SetGroupBy(groupBy);
    processor.Execute();
    processor.SortResult(target);
}

// The work inside the visible window, one sum per row object and interval. The column derivers
// find theirs by comparing the sum's datum with the column's, so the grouping has to follow
// intervallTyp; that is why a change of it derives the sums again.
class TResourceContainerLeistsumsDeriver : public TResourceContainerDeriver {
public:
    using TResourceContainerDeriver::TResourceContainerDeriver;
    void Derive(TKernSubscriber* subscriber, bool resubscribe) override {
        TKernSubscriber* s = resubscribe ? subscriber : nullptr;
        TResourceContainer* c = Container();
        Subscribe(c->ParentEintragMember(), s, RequestResubscribe);
        Subscribe(c->startDatumMember(), s, RequestReevaluate);
        Subscribe(c->endDatumMember(), s, RequestReevaluate);
        Subscribe(c->intervallTypMember(), s, RequestReevaluate);
        RunSums(c, GetList(), Day(c->startDatumMember()), Day(c->endDatumMember()), true);
    }
};

// The work done before the key date stichDatum, without a split by period. It feeds IstMinuten of
// the rows.
class TResourceContainerLeistsumsPastDeriver : public TResourceContainerDeriver {
public:
    using TResourceContainerDeriver::TResourceContainerDeriver;
    void Derive(TKernSubscriber* subscriber, bool resubscribe) override {
        TKernSubscriber* s = resubscribe ? subscriber : nullptr;
        TResourceContainer* c = Container();
        Subscribe(c->ParentEintragMember(), s, RequestResubscribe);
        Subscribe(c->stichDatumMember(), s, RequestReevaluate);
        WatchMember(c->zeilenMember(), s, RequestReevaluate);
        // The range runs from day 0 to the day before stichDatum, while PlanMinuten of the rows
        // starts on stichDatum itself. With a Wednesday as key date, actual work counts up to
        // Tuesday and the plan from Wednesday on, so no day is in both.
        RunSums(c, GetList(), 0, Day(c->stichDatumMember()) - 1, false);
    }
};

// Loads the links of the parent in one go and deals them out to the rows. The side effect on
// resLinks of the rows matters as much as the list itself: the columns read their links from
// there.
class TResourceContainerResourceLinksDeriver : public TResourceContainerDeriver {
public:
    using TResourceContainerDeriver::TResourceContainerDeriver;
    void Derive(TKernSubscriber* subscriber, bool resubscribe) override {
        TKernSubscriber* s = resubscribe ? subscriber : nullptr;
        TResourceContainer* c = Container();
        Subscribe(c->ParentEintragMember(), s, RequestResubscribe);
        Subscribe(c->startDatumMember(), s, RequestReevaluate);
        Subscribe(c->endDatumMember(), s, RequestReevaluate);
        TKernObjectList* rows = c->zeilenMember();
        // Replaced rows must receive their links anew, so the row list is watched along with the
        // dates.
        WatchMember(rows, s, RequestResubscribe);
        // A new link is not yet in any list that could be watched, so the subscription is made on
        // the class and covers links added, removed or replaced anywhere.
        if (s)
            c->GetKernSystem()->GetClassByExpressionName("ResourceLink")
                ->AddSubscription(s, KernEventSet({EventItemAdded, EventItemRemoved, EventItemReplaced}),
                                  RequestReevaluate);
        TKernObjectList* links = GetList();
        // LoadResourceLinks appends, so the links of the last run have to go first.
        links->Clear();
        TKernObject* parent = ParentOf(c);
        if (parent) LoadResourceLinks(std::vector<TKernObject*>{parent}, links, Day(c->startDatumMember()),
                                      Day(c->endDatumMember()));
        // Below an employee the links are told apart by project or phase, below any other parent
        // by employee.
        const bool byEmployee = !dynamic_cast<TProjektbearbeiter*>(parent);
        const bool phaseRows = !byEmployee && c->GetDetailClass(nullptr, RequestReevaluate) == TProjektPhase::StaticClass();
        std::unordered_map<TKernObject*, std::vector<TKernObject*>> byRow;
        for (TResourceLink* link : LinksIn(links)) {
            // In a grid of phases a link without a phase is filed under its project and so lands
            // in the project row above the phases. A link with a phase goes to the phase row and
            // not to the project row as well.
            TKernObject* key = nullptr;
            if (byEmployee) key = link->bearbeiterObject();
            else if (phaseRows) key = link->phaseObject() ? static_cast<TKernObject*>(link->phaseObject()) : link->projektObject();
            else key = link->projektObject();
            byRow[key].push_back(link);
        }
        for (int i = 0; i < rows->Count(); ++i) {
            auto* row = dynamic_cast<TResourceZeile*>(rows->GetKernObject(i));
            if (!row) continue;
            // A row without links is given an empty list rather than skipped, otherwise it would
            // keep links that have since been deleted or moved.
            auto found = byRow.find(row->detailObjMember()->GetKernObject());
            AssignObjects(row->resLinksMember(), found == byRow.end() ? std::vector<TKernObject*>() : found->second);
        }
    }
};

// ------------------------------------------------------------ rows

class TResourceZeileDeriver : public TObjectListDeriver {
public:
    using TObjectListDeriver::TObjectListDeriver;
    TResourceZeile* Row() const { return static_cast<TResourceZeile*>(GetObject()); }
    // May be nullptr for a row not tied to a container; the derivers test it before use.
    TResourceContainer* Container() const { return Row()->rescontainerObject(); }
};

// The row's links fetched anew: subscribes to the row object and the links
// the container hands the row, then fills the list for the row object.
class TResourceZeileLinksDeriver : public TResourceZeileDeriver {
public:
    using TResourceZeileDeriver::TResourceZeileDeriver;
    void Derive(TKernSubscriber* subscriber, bool resubscribe) override {
        TKernSubscriber* s = resubscribe ? subscriber : nullptr;
        TResourceZeile* row = Row();
        TResourceContainer* c = Container();
        Subscribe(row->detailObjMember(), s, RequestResubscribe);
        // The links handed out by the container are watched as a signal and not copied: when they
        // change, the row's own fetch is out of date as well.
        WatchMember(row->resLinksMember(), s, RequestReevaluate);
        TKernObjectList* list = GetList();
        // Fill adds to the list, and without a container or row object the list has to end up
        // empty.
        list->Clear();
        if (c) Fill(c, row->detailObjMember()->GetKernObject(), list, s);
    }

protected:
    // Adds the links to a list that arrives empty. The object may be nullptr; implementations
    // subscribe to the container members they read before they return for that reason, so a later
    // change still reaches them.
    virtual void Fill(TResourceContainer* c, TKernObject* object, TKernObjectList* list, TKernSubscriber* s) = 0;
};

// The links between the row object and the parent from the key date on, with no upper limit. They
// are the basis of the row's PlanMinuten.
class TResourceZeileResLinksFutureDeriver : public TResourceZeileLinksDeriver {
public:
    using TResourceZeileLinksDeriver::TResourceZeileLinksDeriver;

protected:
    void Fill(TResourceContainer* c, TKernObject* object, TKernObjectList* list, TKernSubscriber* s) override {
        Subscribe(c->stichDatumMember(), s, RequestReevaluate);
        TKernObject* parent = ParentOf(c);
        if (!object || !parent) return;
        const TDateTime stich = Day(c->stichDatumMember());
        // A link is found by its datum, which for a week or month link lies before the key date it
        // covers. The earlier of the two starts catches both: for Wednesday the 17th it is the
        // 1st, for Wednesday the 2nd the Monday in the previous month. Links that end too early
        // are cut off later by the start date given to the sum.
        const TDateTime d = std::min(FirstDayOfMonth(stich), FirstDayOfWeek(stich));
        // The condition is answered by the database, so unsaved links would be missed without
        // this.
        SaveBeforeReading();
        // Both ends of the link are named by their kind, so the same text serves an employee with
        // project or phase rows and a project or phase with employee rows.
        const std::string where = Format("(%s=%s) and (%s=%s) and (datum >= %s)",
                                         {MemberOfKind(object), std::to_string(DbId(object)), MemberOfKind(parent),
                                          std::to_string(DbId(parent)), SqlHelper().QuotedDate(d)});
        TKernSystem* system = c->GetKernSystem();
        system->FetchObjectsBySQLCondition(list, system->GetSystemRTInfo()->FindClassByExpressionName("ResourceLink"),
                                           where, "datum");
    }
};

// The links of the row object in the visible window, whatever the parent. For an employee row this
// takes in his plan on other projects, which the remaining minutes need.
class TResourceZeileResLinksPeriodDeriver : public TResourceZeileLinksDeriver {
public:
    using TResourceZeileLinksDeriver::TResourceZeileLinksDeriver;

protected:
    void Fill(TResourceContainer* c, TKernObject* object, TKernObjectList* list, TKernSubscriber* s) override {
        Subscribe(c->startDatumMember(), s, RequestReevaluate);
        Subscribe(c->intervallCountMember(), s, RequestReevaluate);
        Subscribe(c->intervallTypMember(), s, RequestReevaluate);
        if (!object) return;
        const TDateTime start = Day(c->startDatumMember());
        LoadResourceLinks(std::vector<TKernObject*>{object}, list, start,
                          WindowEnd(start, c->intervallCountMember()->GetAsInteger(), c->intervallTypMember()->GetAsInteger()));
    }
};

// The plan still ahead for the row, from the key date to the end of the latest link.
class TResourceZeilePlanMinutenDeriver : public TDeriverBase {
public:
    using TDeriverBase::TDeriverBase;
    void Derive(TKernSubscriber* subscriber, bool resubscribe) override {
        TKernSubscriber* s = resubscribe ? subscriber : nullptr;
        auto* row = static_cast<TResourceZeile*>(GetObject());
        TResourceContainer* c = row->rescontainerObject();
        TKernObjectList* future = row->resLinksFutureMember();
        WatchMember(future, s, RequestReevaluate);
        if (c) Subscribe(c->stichDatumMember(), s, RequestReevaluate);
        bool hasValue = false;
        // The sum takes just the share of a link that falls on or after the key date. A week link
        // of 600 minutes over five equal working days gives 120 a day, so with Wednesday as key
        // date 360 remain. The -1 leaves the end open.
        const double plan = c ? SumResourcePlanMinutes(future, hasValue, s, RequestReevaluate, Day(c->stichDatumMember()), -1) : 0;
        // Null means that no link carries a value, which differs from a plan of 0. The fractions
        // of the daily shares are rounded once, after adding up.
        if (hasValue) row->PlanMinutenMember()->SetAsInteger(static_cast<int32_t>(std::nearbyint(plan)));
        else row->PlanMinutenMember()->SetToNull();
    }
};

// Whether the sum's object of the row object's kind is the row object (for
// a phase: the phase or one of its sub-phases).
bool SumMatches(TLeistSum* sum, const std::string& member, TKernObject* object) {
    // The cast in the phase branch is unchecked: callers pass "phase" together with an object
    // known to be a phase.
    if (member == "bearbeiter") return sum->BearbeiterMember()->GetKernObject() == object;
    if (member == "phase") {
        TKernObject* phase = sum->PhaseMember()->GetKernObject();
        return phase && InPhaseTree(static_cast<TProjektPhase*>(object), phase);
    }
    return sum->ProjektMember()->GetKernObject() == object;
}

// The work before the key date for the row. A project row above phase rows matches all sums of its
// project, those of the phases included, so the values of such rows overlap and must not be added
// up.
class TResourceZeileIstMinutenDeriver : public TDeriverBase {
public:
    using TDeriverBase::TDeriverBase;
    void Derive(TKernSubscriber* subscriber, bool resubscribe) override {
        TKernSubscriber* s = resubscribe ? subscriber : nullptr;
        auto* row = static_cast<TResourceZeile*>(GetObject());
        TResourceContainer* c = row->rescontainerObject();
        Subscribe(row->detailObjMember(), s, RequestResubscribe);
        TKernObject* object = row->detailObjMember()->GetKernObject();
        bool any = false;
        int64_t minutes = 0;
        if (c && object) {
            TKernObjectList* sums = c->leistsumsPastMember();
            WatchMember(sums, s, RequestReevaluate);
            const std::string member = MemberOfKind(object);
            for (int i = 0; i < sums->Count(); ++i) {
                auto* sum = dynamic_cast<TLeistSum*>(sums->GetKernObject(i));
                if (!sum || !SumMatches(sum, member, object)) continue;
                // Set by a matching sum even when its minutes are 0, so null is left for rows
                // without any work.
                any = true;
                // Open and billed minutes are kept apart in the sum and both count as work done:
                // 90 open and 30 billed give 120.
                minutes += sum->MinutenIntOffenMember()->GetAsInteger() + sum->MinutenIntVerrechnetMember()->GetAsInteger();
            }
        }
        if (any) row->IstMinutenMember()->SetAsInteger(static_cast<int32_t>(minutes));
        else row->IstMinutenMember()->SetToNull();
    }
};

// ------------------------------------------------------------ columns

class TResourceSpalteDeriver : public TDeriverBase {
public:
    using TDeriverBase::TDeriverBase;
    // The cast is unchecked, so derivers built on this class belong on members of TResourceSpalte.
    TResourceSpalte* Column() const { return static_cast<TResourceSpalte*>(GetObject()); }
    TResourceZeile* Row() const { return Column()->zeileObject(); }
    TResourceContainer* Container() const {
        TResourceZeile* row = Row();
        return row ? row->rescontainerObject() : nullptr;
    }
    TKernObject* RowObject() const {
        TResourceZeile* row = Row();
        return row ? row->detailObjMember()->GetKernObject() : nullptr;
    }
    // A column without a container is treated as a single day.
    int32_t Intervall() const {
        TResourceContainer* c = Container();
        return c ? c->intervallTypMember()->GetAsInteger() : kIntervallTag;
    }
    // The row's links with the parent, handed out by the container's
    // ResourceLinks (brought up to date first).
    TKernObjectList* RowLinks() const {
        TResourceZeile* row = Row();
        if (!row) return nullptr;
        // Count is called for its effect: it derives the container's links if they are out of
        // date, and that derivation fills the row's resLinks. Read without it, the row could still
        // show the links of an earlier state.
        if (TResourceContainer* c = Container()) c->ResourceLinksMember()->Count();
        return row->resLinksMember();
    }
};

// The plan-value derivers: the links of a list that overlap the column.
class TResourceSpaltePlanWertDeriver : public TResourceSpalteDeriver {
public:
    using TResourceSpalteDeriver::TResourceSpalteDeriver;
    // Also subscribes to the list and to both column dates, so a deriver that uses it need not do
    // so itself. The list must not be nullptr; callers check the row first.
    std::vector<TResourceLink*> InPeriod(TKernObjectList* list, TKernSubscriber* s) const {
        TResourceSpalte* column = Column();
        WatchMember(list, s, RequestReevaluate);
        Subscribe(column->datumMember(), s, RequestReevaluate);
        Subscribe(column->endDatumMember(), s, RequestReevaluate);
        const TDateTime from = Day(column->datumMember()), to = Day(column->endDatumMember());
        std::vector<TResourceLink*> found;
        // Both ends are inclusive. In a column from Monday to Sunday, a month link that starts on
        // the Sunday counts, and so does one that ends on the Monday.
        for (TResourceLink* l : LinksIn(list))
            if (Day(l->datumMember()) <= to && Day(l->endDatumMember()) >= from) found.push_back(l);
        return found;
    }
    // The plan of the links in the column, rounded; null without value.
    void SetPlan(TBAInteger* target, const std::vector<TResourceLink*>& links, TKernSubscriber* s, bool zeroForNone) const {
        TResourceSpalte* column = Column();
        bool hasValue = false;
        // The column dates limit the sum, so a coarser link adds its share only: a week link of
        // 600 minutes over five equal working days shows 120 in the day column of one of them.
        const double plan = SumResourcePlanMinutes(links, hasValue, s, RequestReevaluate, Day(column->datumMember()),
                                                   Day(column->endDatumMember()));
        // zeroForNone turns "no plan" into 0 for members that are used in calculations; the others
        // stay null, and the cell empty.
        if (hasValue || zeroForNone) target->SetAsInteger(static_cast<int32_t>(std::nearbyint(plan)));
        else target->SetToNull();
    }
};

// The plan of row object and parent in the column, and the one plan value here that can be
// written. Reading sums the overlapping links, writing goes through ReverseDerive.
class TResourceSpaltePlanMinutenDeriver : public TResourceSpaltePlanWertDeriver {
public:
    using TResourceSpaltePlanWertDeriver::TResourceSpaltePlanWertDeriver;
    void Derive(TKernSubscriber* subscriber, bool resubscribe) override {
        TKernSubscriber* s = resubscribe ? subscriber : nullptr;
        TResourceSpalte* column = Column();
        TResourceZeile* row = Row();
        std::vector<TResourceLink*> links;
        if (row) links = InPeriod(RowLinks(), s);
        SetPlan(column->planMinutenMember(), links, s, false);
        // The column points to a link when exactly one overlaps it. With two or more, or none, the
        // reference is cleared, as no single link stands for the value.
        TResourceLink* single = links.size() == 1 ? links.front() : nullptr;
        if (column->linkObject() != single) column->SetlinkObject(single);
    }
    // Takes an entry in the cell. Nothing is stored in the column itself: the links are changed,
    // and the value comes back through Derive.
    void ReverseDerive(const Variant& value) override {
        TResourceSpalte* column = Column();
        TResourceZeile* row = Row();
        TResourceContainer* c = Container();
        if (!row || !c) return;
        TProjektbearbeiter* bearbeiter = nullptr;
        TProjekt* projekt = nullptr;
        TProjektPhase* phase = nullptr;
        // The parent is looked at before the row object, and the first hit of each kind stays.
        // What neither supplies remains nullptr.
        for (TKernObject* o : {ParentOf(c), RowObject()}) {
            if (!bearbeiter) bearbeiter = dynamic_cast<TProjektbearbeiter*>(o);
            if (!projekt) projekt = dynamic_cast<TProjekt*>(o);
            if (!phase) phase = dynamic_cast<TProjektPhase*>(o);
        }
        // Passes the row's loaded links so they need not be fetched again, and the container so
        // its links can be marked out of date. The user's right and the value are checked there
        // before any link is touched.
        SetResourcePlanMinutes(bearbeiter, projekt, phase, Day(column->datumMember()), Intervall(), value, c,
                               RowLinks());
    }
};

// The plan of the row object with all its partners, not just with the parent of the grid. It uses
// the links of the visible window fetched by the row.
class TResourceSpaltePlanMinutenTotalDeriver : public TResourceSpaltePlanWertDeriver {
public:
    using TResourceSpaltePlanWertDeriver::TResourceSpaltePlanWertDeriver;
    void Derive(TKernSubscriber* subscriber, bool resubscribe) override {
        TKernSubscriber* s = resubscribe ? subscriber : nullptr;
        TResourceZeile* row = Row();
        std::vector<TResourceLink*> links;
        if (row) links = InPeriod(row->resLinksPeriodMember(), s);
        SetPlan(Column()->planMinutenTotalMember(), links, s, false);
    }
};

// The employee's whole plan in the column. Below an employee it comes from all links of the
// container and is therefore the same in each row; otherwise the row's total is taken over.
class TResourceSpaltePlanMinutenBearbeiterDeriver : public TResourceSpaltePlanWertDeriver {
public:
    using TResourceSpaltePlanWertDeriver::TResourceSpaltePlanWertDeriver;
    void Derive(TKernSubscriber* subscriber, bool resubscribe) override {
        TKernSubscriber* s = resubscribe ? subscriber : nullptr;
        TResourceSpalte* column = Column();
        TResourceContainer* c = Container();
        if (c && dynamic_cast<TProjektbearbeiter*>(ParentOf(c))) {
            SetPlan(column->planMinutenBearbeiterMember(), InPeriod(c->ResourceLinksMember(), s), s, true);
            return;
        }
        TBAInteger* total = column->planMinutenTotalMember();
        Subscribe(total, s, RequestReevaluate);
        // Here a missing total becomes 0, in line with zeroForNone in the branch above.
        column->planMinutenBearbeiterMember()->SetAsInteger(total->IsNull() ? 0 : total->GetAsInteger());
    }
};

// Tells how the plan in the column came about. In a weekly grid a week link alone gives
// kValueGesetzt, a week link with a day link kValueGemischt, and a day link or a month link alone
// kValueBerechnet.
class TResourceSpalteValueTypeDeriver : public TResourceSpaltePlanWertDeriver {
public:
    using TResourceSpaltePlanWertDeriver::TResourceSpaltePlanWertDeriver;
    void Derive(TKernSubscriber* subscriber, bool resubscribe) override {
        TKernSubscriber* s = resubscribe ? subscriber : nullptr;
        TResourceSpalte* column = Column();
        TResourceContainer* c = Container();
        if (c) Subscribe(c->intervallTypMember(), s, RequestReevaluate);
        const int32_t intervall = Intervall();
        bool own = false, finer = false;
        if (Row())
            for (TResourceLink* l : InPeriod(RowLinks(), s)) {
                // Subscribed before the null test, so a link that gets its minutes later is
                // noticed.
                Subscribe(l->planMinutenMember(), s, RequestReevaluate);
                if (l->planMinutenMember()->IsNull()) continue;
                const int32_t code = l->intervallMember()->GetAsInteger();
                // A smaller code is a finer interval. A coarser link sets neither flag: its share
                // in the column is computed and not entered there.
                if (code == intervall) own = true;
                else if (code < intervall) finer = true;
            }
        column->ValueTypeMember()->SetAsInteger(own && finer ? kValueGemischt : own ? kValueGesetzt : kValueBerechnet);
    }
};

// The minutes the employee has available in the column's interval. He may be the parent or the row
// object, so both are subscribed to.
class TResourceSpalteRsrcMinutenDeriver : public TResourceSpalteDeriver {
public:
    using TResourceSpalteDeriver::TResourceSpalteDeriver;
    void Derive(TKernSubscriber* subscriber, bool resubscribe) override {
        TKernSubscriber* s = resubscribe ? subscriber : nullptr;
        TResourceSpalte* column = Column();
        TResourceContainer* c = Container();
        if (TResourceZeile* row = Row()) Subscribe(row->detailObjMember(), s, RequestResubscribe);
        if (c) {
            Subscribe(c->ParentEintragMember(), s, RequestResubscribe);
            Subscribe(c->intervallTypMember(), s, RequestReevaluate);
        }
        Subscribe(column->datumMember(), s, RequestReevaluate);
        TProjektbearbeiter* employee = c ? EmployeeOf(ParentOf(c), RowObject()) : nullptr;
        // Without an employee there is no capacity, and the member is not written.
        if (!employee) return;
        const TDateTime from = Day(column->datumMember());
        // The end is worked out from the start and the interval. The calculator gets the
        // subscriber, so that it can subscribe to what it reads.
        TArbeitszeitCalc calc(employee, from, IntervalEnd(from, Intervall()), s, resubscribe);
        column->rsrcMinutenMember()->SetAsInteger(calc.GetVerfuegbar());
    }
};

// What is left of the employee's capacity after his plan on all projects. It has a meaning in
// employee rows; the others show 0.
class TResourceSpalteRestMinutenDeriver : public TResourceSpalteDeriver {
public:
    using TResourceSpalteDeriver::TResourceSpalteDeriver;
    void Derive(TKernSubscriber* subscriber, bool resubscribe) override {
        TKernSubscriber* s = resubscribe ? subscriber : nullptr;
        TResourceSpalte* column = Column();
        if (TResourceZeile* row = Row()) Subscribe(row->detailObjMember(), s, RequestResubscribe);
        if (!dynamic_cast<TProjektbearbeiter*>(RowObject())) {
            column->restMinutenMember()->SetAsInteger(0);
            return;
        }
        Subscribe(column->rsrcMinutenMember(), s, RequestReevaluate);
        Subscribe(column->planMinutenTotalMember(), s, RequestReevaluate);
        const int32_t available = column->rsrcMinutenMember()->IsNull() ? 0 : column->rsrcMinutenMember()->GetAsInteger();
        TBAInteger* total = column->planMinutenTotalMember();
        // 2400 available minutes and a plan of 1800 leave 600, and a plan of 3000 gives -600,
        // which marks the overbooking. Without a plan the full capacity remains.
        column->restMinutenMember()->SetAsInteger(total->IsNull() ? available : available - total->GetAsInteger());
    }
};

// Links the column to a work sum of its interval. RunSums removes the old sums on each run, so the
// reference has to be looked up again whenever the list changes.
class TResourceSpalteLeistSumDeriver : public TResourceSpalteDeriver {
public:
    using TResourceSpalteDeriver::TResourceSpalteDeriver;
    void Derive(TKernSubscriber* subscriber, bool resubscribe) override {
        TKernSubscriber* s = resubscribe ? subscriber : nullptr;
        TResourceSpalte* column = Column();
        TResourceContainer* c = Container();
        Subscribe(column->datumMember(), s, RequestReevaluate);
        if (TResourceZeile* row = Row()) Subscribe(row->detailObjMember(), s, RequestResubscribe);
        TKernObject* found = nullptr;
        if (c) {
            TKernObjectList* sums = c->leistsumsMember();
            WatchMember(sums, s, RequestReevaluate);
            const bool byProjekt = dynamic_cast<TProjektbearbeiter*>(ParentOf(c)) != nullptr;
            TKernObject* object = RowObject();
            const TDateTime day = Day(column->datumMember());
            for (int i = 0; i < sums->Count() && !found; ++i) {
                auto* sum = dynamic_cast<TLeistSum*>(sums->GetKernObject(i));
                // The sums are grouped by interval, so equal start dates are enough and no overlap
                // has to be tested.
                if (!sum || Day(sum->datumMember()) != day) continue;
                // The sum is matched on the side that varies from row to row: the project below an
                // employee, otherwise the employee.
                TKernObject* key = byProjekt ? sum->ProjektMember()->GetKernObject() : sum->BearbeiterMember()->GetKernObject();
                if (key == object) found = sum;
            }
        }
        // Assigned on change only, so an unchanged sum sets off no further derivation.
        if (column->leistsumMember()->GetKernObject() != found) column->leistsumMember()->SetKernObject(found);
    }
};

// One deriver for several members of the column: the name of the member it sits on decides which
// value of the sums is added up.
class TResourceSpalteEffWertDeriver : public TResourceSpalteDeriver {
public:
    using TResourceSpalteDeriver::TResourceSpalteDeriver;
    void Derive(TKernSubscriber* subscriber, bool resubscribe) override {
        TKernSubscriber* s = resubscribe ? subscriber : nullptr;
        TResourceSpalte* column = Column();
        TResourceContainer* c = Container();
        // The first three characters of the name are dropped and the rest names the value. A rest
        // of "minuten" becomes "minutenint", so that with the endings added below
        // "minutenintoffen" and "minutenintverrechnet" are read.
        const std::string name = text::LowerCase(GetMember()->GetKernMemberRTInfo()->GetExpressionName());
        std::string value = name.substr(std::min<size_t>(3, name.size()));
        if (value == "minuten") value = "minutenint";
        Subscribe(column->datumMember(), s, RequestReevaluate);
        if (TResourceZeile* row = Row()) Subscribe(row->detailObjMember(), s, RequestResubscribe);
        Currency total{};
        if (c) {
            TKernObject* parent = ParentOf(c);
            // The kind comes from the grid and not from the row object, so in a grid of phases a
            // project row is measured as a phase.
            const std::string member = !dynamic_cast<TProjektbearbeiter*>(parent) ? "bearbeiter"
                                       : c->GetDetailClass(nullptr, RequestReevaluate) == TProjektPhase::StaticClass()
                                           ? "phase"
                                           : "projekt";
            TKernObject* object = RowObject();
            TKernObjectList* sums = c->leistsumsMember();
            WatchMember(sums, s, RequestReevaluate);
            const TDateTime day = Day(column->datumMember());
            for (int i = 0; i < sums->Count(); ++i) {
                auto* sum = dynamic_cast<TLeistSum*>(sums->GetKernObject(i));
                if (!sum || Day(sum->datumMember()) != day) continue;
                // The class is tested first, because SumMatches casts to a phase unchecked. A
                // project row in a grid of phases therefore matches nothing and its value stays
                // null; its phase rows carry the work.
                if (member == "phase" ? !dynamic_cast<TProjektPhase*>(object) || !SumMatches(sum, member, object)
                                      : !SumMatches(sum, member, object))
                    continue;
                for (const char* part : {"offen", "verrechnet"}) {
                    auto* m = dynamic_cast<TKernAttribute*>(sum->FindMemberByName(value + part));
                    // A value the sum does not have, or has as null, is passed over, so one of the
                    // two parts is enough.
                    if (m && !m->IsNull()) total = curr::Add(total, m->GetAsVariant().AsCurrency());
                }
            }
        }
        auto* target = static_cast<TKernAttribute*>(GetMember());
        // A total of 0 is shown as empty, also when parts cancel out. The amount is scaled by
        // 10000: 480 minutes are held as 4800000 and divided back for an integer member, which
        // drops any fraction; other members take the amount as it is.
        if (total.Scaled == 0) target->SetToNull();
        else if (auto* minutes = dynamic_cast<TBAInteger*>(target)) minutes->SetAsInteger(static_cast<int32_t>(total.Scaled / 10000));
        else target->SetAsVariant(Variant(total));
    }
};

// ------------------------------------------------------------ links

class TResourceLinkDailyResourceMinutesDeriver : public TDeriverBase {
public:
    using TDeriverBase::TDeriverBase;
    // Writes the employee's available minutes for each day of the link as a comma-separated text.
    // The plan of a week or month link is spread over its days by these numbers.
    void Derive(TKernSubscriber* subscriber, bool resubscribe) override {
        TKernSubscriber* s = resubscribe ? subscriber : nullptr;
        auto* link = static_cast<TResourceLink*>(GetObject());
        Subscribe(link->datumMember(), s, RequestReevaluate);
        Subscribe(link->endDatumMember(), s, RequestReevaluate);
        Subscribe(link->bearbeiterMember(), s, RequestResubscribe);
        TProjektbearbeiter* employee = link->bearbeiterObject();
        // Without an employee or a first day nothing is written.
        if (!employee || link->datumMember()->IsNull()) return;
        const TDateTime from = Day(link->datumMember()), to = Day(link->endDatumMember());
        // A single calculator is moved from day to day instead of making one per day.
        TArbeitszeitCalc calc(employee, from, from, s, resubscribe);
        std::string text;
        for (TDateTime d = from; d <= to; d += 1) {
            calc.SetVon(d);
            calc.SetBis(d);
            // Days off are written as 0 and not left out, so the position gives the day: a week of
            // five 480-minute days reads "480,480,480,480,480,0,0", and the sixth entry is the
            // Saturday.
            text += (d == from ? "" : ",") + std::to_string(calc.GetVerfuegbar());
        }
        link->dailyResourceMinutesMember()->SetAsString(text);
    }
};

// ------------------------------------------------------------ grid columns

// The position of the first "->at(" and the character after it ("" when none).
std::string IntervalKey(const std::string& expression) {
    const size_t at = expression.find("->at(");
    // Covers both a missing "->at(" and one that ends the text, where there is no character to
    // read.
    if (at == std::string::npos || at + 5 >= expression.size()) return std::string();
    return expression.substr(at + 5, 1);
}

// Points a template expression at another interval: "spalten->at(1)->x" with k = 3 becomes
// "spalten->at(3)->x". The closing bracket is part of the pattern, so "->at(12)" is left alone.
std::string ReplaceAtOne(const std::string& text, int32_t k) {
    static const std::string from = "->at(1)";
    // The search runs on upper-case copies to ignore case, while the pieces are cut from the
    // original text. The positions must therefore agree in both.
    const std::string upper = text::UpperCase(text), key = text::UpperCase(from);
    std::string result;
    size_t pos = 0;
    for (size_t hit; (hit = upper.find(key, pos)) != std::string::npos; pos = hit + from.size())
        result += text.substr(pos, hit - pos) + "->at(" + std::to_string(k) + ")";
    return result + text.substr(pos);
}

// Copies the stored settings of a template to a derived column, matched by member name because the
// two classes differ. Derived and non-persistent attributes are left out.
void CopyColumn(TAbstractGridColDef* from, TTransientGridColDef* to, TKernSubscriber* s) {
    TMemberChangedSuppression suppressed;
    for (int m = 0; m < from->GetKernMemberCount(); ++m) {
        auto* source = dynamic_cast<TKernAttribute*>(from->GetKernMembers(m));
        if (!source || !source->GetPersistent() || source->GetIsDerived()) continue;
        auto* target = dynamic_cast<TKernAttribute*>(to->FindMemberByName(source->GetKernMemberRTInfo()->GetExpressionName()));
        // The position is given by the caller; a copied one would repeat for each interval made
        // from the same template.
        if (!target || target == to->OrderIdxMember()) continue;
        Subscribe(source, s, RequestReevaluate);
        target->Assign(source);
    }
}

// Makes the grid's columns from the role's templates, repeating those written for the first
// interval once for each further interval.
class TResourceContainerDerivedGridColsDeriver : public TResourceContainerDeriver {
public:
    using TResourceContainerDeriver::TResourceContainerDeriver;
    void Derive(TKernSubscriber* subscriber, bool resubscribe) override {
        TKernSubscriber* s = resubscribe ? subscriber : nullptr;
        TResourceContainer* c = Container();
        Subscribe(c->ParentEintragMember(), s, RequestResubscribe);
        TKernObjectList* derived = GetList();
        TLinkRolle* role = c->RolleObject();
        if (!ParentOf(c) || !role) return;
        c->EnsureGridCols();
        // Called to bring the rows and their columns up to date before expressions refer to them.
        c->zeilenMember()->Count();
        WatchMember(role->gridDefsMember(), s, RequestResubscribe);
        Subscribe(c->intervallCountMember(), s, RequestReevaluate);
        Subscribe(c->startDatumMember(), s, RequestReevaluate);
        std::vector<TAbstractGridColDef*> templates;
        // The first grid definition supplies the templates; further ones are not looked at.
        if (role->gridDefsMember()->Count() > 0)
            if (auto* def = dynamic_cast<TAbstractGridDef*>(role->gridDefsMember()->GetKernObject(0))) {
                WatchMember(def->gridcolsMember(), s, RequestResubscribe);
                for (int i = 0; i < def->gridcolsMember()->Count(); ++i)
                    if (auto* col = dynamic_cast<TAbstractGridColDef*>(def->gridcolsMember()->GetKernObject(i))) {
                        Subscribe(col->OrderIdxMember(), s, RequestResubscribe);
                        Subscribe(col->ExpressionMember(), s, RequestResubscribe);
                        templates.push_back(col);
                    }
                std::stable_sort(templates.begin(), templates.end(), [](TAbstractGridColDef* a, TAbstractGridColDef* b) {
                    return a->OrderIdxMember()->GetAsInteger() < b->OrderIdxMember()->GetAsInteger();
                });
            }
        const int n = static_cast<int>(templates.size());
        std::vector<std::string> keys;
        for (TAbstractGridColDef* t : templates) keys.push_back(IntervalKey(t->ExpressionMember()->GetAsString()));
        // The templates fall into three parts: a head, the block for interval 1 and a tail. Name,
        // at(1), at(2), Sum give blockStart = blockEnd = 1 and tailStart = 3, so the at(2)
        // template between block and tail is skipped; the copies of the block take its place.
        int blockStart = -1, blockEnd = -1, tailStart = n;
        for (int i = 0; i < n && blockStart < 0; ++i)
            if (keys[i] == "1") blockStart = i;
        if (blockStart >= 0) {
            blockEnd = n - 1;
            for (int i = blockStart + 1; i < n; ++i)
                if (keys[i] != "1") {
                    blockEnd = i - 1;
                    break;
                }
            for (int i = blockEnd + 1; i < n; ++i)
                if (templates[i]->ExpressionMember()->GetAsString().find("->at(") == std::string::npos) {
                    tailStart = i;
                    break;
                }
        } else {
            // Without a template for interval 1 the last one acts as the block. With no templates
            // at all both are -1, and the order below stays empty.
            blockStart = blockEnd = n - 1;
        }
        // (template, interval: 0 as it is)
        std::vector<std::pair<TAbstractGridColDef*, int32_t>> order;
        for (int i = 0; i <= blockEnd; ++i) order.emplace_back(templates[i], 0);
        const int32_t count = c->intervallCountMember()->GetAsInteger();
        // Starts at 2, as the block itself already stands for interval 1. With a count of 3, the
        // example gives Name, at(1), at(2), at(3), Sum. The whole block is repeated per interval,
        // so several columns of one interval stay side by side.
        if (blockStart >= 0)
            for (int32_t k = 2; k <= count; ++k)
                for (int i = blockStart; i <= blockEnd; ++i) order.emplace_back(templates[i], k);
        for (int i = tailStart; i < n; ++i) order.emplace_back(templates[i], 0);

        for (size_t p = 0; p < order.size(); ++p) {
            TTransientGridColDef* col = static_cast<int>(p) < derived->Count()
                                            ? dynamic_cast<TTransientGridColDef*>(derived->GetKernObject(static_cast<int>(p)))
                                            : nullptr;
            // Columns are reused by position. A missing one, or an entry of another class, is
            // replaced by a new column.
            if (!col) {
                col = TKernObject::CreateOfClass<TTransientGridColDef>(c->GetKernSystem());
                if (static_cast<int>(p) < derived->Count()) derived->SetKernObject(static_cast<int>(p), col);
                else derived->AddKernObject(col);
            }
            TAbstractGridColDef* t = order[p].first;
            CopyColumn(t, col, s);
            TMemberChangedSuppression suppressed;
            // Runs after CopyColumn, which has just put the template's texts back. Both texts must
            // be moved to the interval, or the colour would still follow the first one.
            if (order[p].second > 0) {
                col->ExpressionMember()->SetAsString(ReplaceAtOne(t->ExpressionMember()->GetAsString(), order[p].second));
                col->ColorMember()->SetAsString(ReplaceAtOne(t->ColorMember()->GetAsString(), order[p].second));
            }
            if (col->templateGridColObject() != t) col->SettemplateGridColObject(t);
            // Numbers the columns from 0 without gaps, in the order worked out above.
            col->OrderIdxMember()->SetAsInteger(static_cast<int32_t>(p));
        }
        while (derived->Count() > static_cast<int>(order.size())) {
            // The object is fetched and taken out of the list before it is deleted, so the list
            // does not hold a deleted column.
            TKernObject* last = derived->GetKernObject(derived->Count() - 1);
            derived->RemoveByIndex(derived->Count() - 1);
            if (last) last->Delete();
        }
    }
};

}  // namespace

// The names are the keys under which the factory keeps the derivers, so renaming one here also
// means changing whatever asks for it. The constant at the end of the file calls this during
// static initialisation.
void RegisterResourceDerivers() {
    TDeriverFactory& f = DeriverFactory();
    f.RegisterDeriver("ResourceContainerZeilen", DeriverClassOf<TResourceContainerZeilenDeriver>());
    f.RegisterDeriver("ResourceContainerLeistsums", DeriverClassOf<TResourceContainerLeistsumsDeriver>());
    f.RegisterDeriver("ResourceContainerLeistsumsPast", DeriverClassOf<TResourceContainerLeistsumsPastDeriver>());
    f.RegisterDeriver("ResourceContainerResourceLinks", DeriverClassOf<TResourceContainerResourceLinksDeriver>());
    f.RegisterDeriver("ResourceSpaltePlanMinuten", DeriverClassOf<TResourceSpaltePlanMinutenDeriver>());
    f.RegisterDeriver("ResourceSpalteEffWert", DeriverClassOf<TResourceSpalteEffWertDeriver>());
    f.RegisterDeriver("ResourceSpalteRsrcMinuten", DeriverClassOf<TResourceSpalteRsrcMinutenDeriver>());
    f.RegisterDeriver("ResourceSpalteRestMinuten", DeriverClassOf<TResourceSpalteRestMinutenDeriver>());
    f.RegisterDeriver("ResourceSpalteLeistSum", DeriverClassOf<TResourceSpalteLeistSumDeriver>());
    f.RegisterDeriver("ResourceLinkDailyResourceMinutes", DeriverClassOf<TResourceLinkDailyResourceMinutesDeriver>());
    f.RegisterDeriver("ResourceSpalteValueType", DeriverClassOf<TResourceSpalteValueTypeDeriver>());
    f.RegisterDeriver("ResourceSpaltePlanMinutenTotal", DeriverClassOf<TResourceSpaltePlanMinutenTotalDeriver>());
    f.RegisterDeriver("ResourceSpaltePlanMinutenBearbeiter",
                      DeriverClassOf<TResourceSpaltePlanMinutenBearbeiterDeriver>());
    f.RegisterDeriver("ResourceZeileResLinksFuture", DeriverClassOf<TResourceZeileResLinksFutureDeriver>());
    f.RegisterDeriver("ResourceZeileResLinksPeriod", DeriverClassOf<TResourceZeileResLinksPeriodDeriver>());
    f.RegisterDeriver("ResourceZeilePlanMinuten", DeriverClassOf<TResourceZeilePlanMinutenDeriver>());
    f.RegisterDeriver("ResourceZeileIstMinuten", DeriverClassOf<TResourceZeileIstMinutenDeriver>());
    f.RegisterDeriver("ResourceContainerDerivedGridCols", DeriverClassOf<TResourceContainerDerivedGridColsDeriver>());
}

namespace {
// The derivers are registered when the library starts.
[[maybe_unused]] const bool registered = (RegisterResourceDerivers(), true);
}  // namespace

}  // namespace kalmor
