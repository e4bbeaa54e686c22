// The objects of resource planning: the stored links (TResourceLink), the
// planning grid below an employee, a project or a phase
// (TResourceContainer) with its date window and grid template, its rows
// (TResourceZeile) and their columns (TResourceSpalte). The derived members
// of rows, columns and the container's lists are computed by the named
// derivers of ResourcenDeriver.h.
//
// The window: a new grid starts at the reference date last set in any grid
// of the program run, else the day after the lock date "Sperrdatum", else
// the first of the current month, with seven intervals of the setting
// "PlanungsIntervall". A move of the start keeps the number of intervals the
// window had; starts and ends snap to the interval (Monday to Sunday, first
// to last of the month), and a window holds at most 36 intervals.
#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <unordered_map>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/core/BusinessClassSupport.h"
#include "business/core/BusinessClassesRoot.h"
#include "business/evaluations/Deriver.h"
#include "business/resources/ResourcePlan.h"
#include "business/resources/ResourcenDeriver.h"
#include "business/common/glbProjekt.h"
#include "business/common/SettingsByName.h"
#include "business/users/BUsers.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"
#include "foundation/xonUtils.h"
#include "kern/KernEvaluator.h"
#include "kern/KernList.h"
#include "kern/KernMLString.h"
#include "kern/KernMultiLink.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/KernTypeInfo.h"
#include "platform/DateCalc.h"

namespace kalmor {

namespace {

// State shared by the containers of the process: the reference date carried from one grid to the
// next, and the window sizes. A container's entry is written by InitializeNew and QorMemberChanged
// and erased in Delete; the key is the bare object address, so the map neither owns a container
// nor keeps it alive.
struct TWindowState {
    bool hasStichDatum = false;
    // Has a meaning only while hasStichDatum is true, since 0 is also what Day returns for a
    // cleared date.
    TDateTime stichDatum = 0;
    // The number of intervals of each container's window, for a move.
    std::unordered_map<const TKernObject*, int32_t> counts;
};
constinit ProcessValue<TWindowState> windowState{"resources.Window"};

// A null date becomes day 0 and a time of day is cut off, so results can be compared and
// subtracted as whole days. Code that must tell a missing date from a real one has to ask IsNull
// first.
TDateTime Day(TBADate* date) { return date->IsNull() ? 0 : DateOf(date->GetAsDateTime()); }

// Runs the deriver registered under the name. The cast to TKernMember is unchecked, so callers
// hand on the member they were asked to derive. The subscriber is passed along even when subscribe
// is false, unlike in the derivations written out in this file, which then pass null.
void Derive(const char* name, TKernObject* object, TKernElement* member, TKernSubscriber* subscriber, bool subscribe) {
    DeriverFactory().Derive(name, object, static_cast<TKernMember*>(member), subscriber, subscribe);
}

// Both ends count: the 1st to the 7th is 7 days, and a Monday to the Sunday 48 days later is 49
// days or 7 weeks. Months are counted by rounding a thirtieth of the days: 1 January to 31 July of
// a common year is 212 days, 212 / 30 = 7.07, so 7.
int32_t CountOf(TDateTime start, TDateTime end, int32_t intervall) {
    double n = std::floor(end - start) + 1;
    if (intervall == kIntervallWoche) n = std::floor(n / 7);
    else if (intervall == kIntervallMonat) n = std::nearbyint(n / 30);
    if (n < 0) n = 1;
    // The cap matches the limit that QorMemberChanged puts on the window itself, so a stored count
    // can't ask for a longer window later.
    return static_cast<int32_t>(std::min<double>(n, kMaxIntervals));
}

}  // namespace

// ------------------------------------------------------------------ TResourceLink

void TResourceLink::InitializeNew() {
    TBusinessClassesRoot::InitializeNew();
    // Null means that nothing is planned yet, which differs from a plan of 0: both give 0 minutes,
    // but SumResourcePlanMinutes reports hasValue only for a link whose plan isn't null.
    planMinutenMember()->SetToNull();
}

void TResourceLink::DeriveendDatum(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? endDatumSubscriber_.get() : nullptr;
    Subscribe(datumMember(), s, RequestReevaluate);
    Subscribe(intervallMember(), s, RequestReevaluate);
    // Checked first because Day turns a null date into day 0, and an end would then be worked out
    // from that day.
    if (datumMember()->IsNull()) {
        endDatumMember()->SetToNull();
        return;
    }
    // The end is the last day that still belongs to the link: a weekly link dated Wednesday 3
    // January 2024 ends on Sunday 7 January.
    endDatumMember()->SetAsDate(IntervalEnd(Day(datumMember()), intervallMember()->GetAsInteger()));
}

void TResourceLink::DerivedailyResourceMinutes(TKernElement* member, bool subscribe) {
    Derive("ResourceLinkDailyResourceMinutes", this, member, dailyResourceMinutesSubscriber_.get(), subscribe);
}

// Reading is open; a link is written and deleted by the employee it plans,
// or by whoever leads its project (as the plan itself is written).
void TResourceLink::DoCheckRight(TQorSession*, int32_t right, const std::string&, TKernSubscriber* subscriber,
                                 bool& isFinal, bool& result) {
    result = true;
    isFinal = false;
    if (right != kRightWrite && right != kRightDelete) return;
    // The decision below rests on these three links, so they are subscribed before they are read;
    // a link moved to another employee, project or phase gets its right decided anew.
    Subscribe(bearbeiterMember(), subscriber, RequestResubscribe);
    Subscribe(projektMember(), subscriber, RequestResubscribe);
    Subscribe(phaseMember(), subscriber, RequestResubscribe);
    TProjekt* projekt = projektObject();
    // A link without a project of its own may still name a phase; the phase's project then decides
    // who leads it.
    if (!projekt)
        if (TProjektPhase* phase = phaseObject()) projekt = phase->GetProjekt();
    result = MayWriteResourcePlanOf(bearbeiterObject(), projekt, subscriber);
}

// Gives the share of the plan that falls on one day, where day counts from 0 at the link's datum.
// The comma-separated daily minutes act as weights, not as minutes: with a plan of 600 and the
// weights 1,1,2 the total is 4, so day 2 gets 2 * 600 / 4 = 300.
double TResourceLink::PlanMinutenForDay(int32_t day, TKernSubscriber* subscriber, int32_t requestedEvent) {
    Subscribe(planMinutenMember(), subscriber, requestedEvent);
    if (planMinutenMember()->IsNull()) return 0;
    const double plan = planMinutenMember()->GetAsInteger();
    const TDateTime from = Day(datumMember()), to = Day(endDatumMember());
    // A link of one day needs no split. The whole plan is returned before day is looked at, so the
    // daily minutes aren't read or subscribed here either.
    if (to == from) return plan;
    Subscribe(dailyResourceMinutesMember(), subscriber, requestedEvent);
    std::vector<double> numbers;
    std::stringstream items(dailyResourceMinutesMember()->GetAsString());
    for (std::string item; std::getline(items, item, ',');) {
        double value = 0;
        // An empty or unreadable entry counts as weight 0 but is still stored, because the
        // position in the list is the day; dropping it would shift the weights of the days after
        // it.
        try {
            value = item.empty() ? 0 : DotStrToFloat(item);
        } catch (const std::exception&) {
            value = 0;
        }
        numbers.push_back(value);
    }
    // Covers days before the link, days beyond the list and an empty list. It must stay ahead of
    // the indexing below.
    if (day < 0 || day >= static_cast<int32_t>(numbers.size())) return 0;
    double total = 0;
    for (double n : numbers) total += n;
    // When the weights add up to 0 there is nothing to divide by, and the plan is spread evenly
    // over the days of the link: 700 minutes over a week give 100 a day.
    if (total != 0) return numbers[static_cast<size_t>(day)] * plan / total;
    return plan / (to - from + 1);
}

// ------------------------------------------------------------------ TResourceContainer

void TResourceContainer::InitializeNew() {
    TPseudoContainer::InitializeNew();
    // Lives until the end of the method and so spans the member sets below. The window is complete
    // and aligned as it is built here, and its count is stored by hand in the last line.
    TMemberChangedSuppression suppressed;
    TDateTime stich = 0;
    if (windowState->hasStichDatum) stich = windowState->stichDatum;
    else if (const TDateTime lock = GetDateTimeProperty("Sperrdatum"); lock != 0) stich = DateOf(lock) + 1;
    else stich = DateOf(FirstDayOfMonth(Today()));
    stichDatumMember()->SetAsDate(stich);
    int32_t intervall = GetIntegerProperty("PlanungsIntervall");
    // The range test relies on the constants running from kIntervallTag up to kIntervallMonat. A
    // setting outside that range falls back to days.
    if (intervall > kIntervallMonat || intervall < kIntervallTag) intervall = kIntervallTag;
    intervallTypMember()->SetAsInteger(intervall);
    // The end belongs to the window, so adding 6 gives seven days.
    TDateTime start = stich, end = stich + 6;
    if (intervall == kIntervallWoche) {
        start = FirstDayOfWeek(stich);
        // Seven weeks are 49 days; with the first Monday included, the last Sunday lies 48 days
        // later.
        end = start + 48;
    } else if (intervall == kIntervallMonat) {
        start = DateOf(FirstDayOfMonth(stich));
        // For a reference date of 10 May the window runs from 1 May to the day before 1 December,
        // which is seven whole months.
        end = DateOf(IncMonth(start, 7)) - 1;
    }
    startDatumMember()->SetAsDate(start);
    endDatumMember()->SetAsDate(end);
    // The first move of the start looks this count up to keep the size of the window.
    windowState->counts[this] = CountOf(start, end, intervall);
}

// Keeps the window aligned after a change of start, end or interval type. A new start first pulls
// the end along, then both ends are snapped and capped for the interval type, and the result is
// written back with its count. Changes of other members leave the window as it is.
void TResourceContainer::QorMemberChanged(TQorSession* Session, TKernMember* Sender) {
    TPseudoContainer::QorMemberChanged(Session, Sender);
    const bool startChanged = Sender == startDatumMember(), typeChanged = Sender == intervallTypMember();
    if (Sender == stichDatumMember()) {
        // The date is kept for containers created later; the window of this one doesn't move, as
        // the method returns a few lines below for this sender.
        windowState->hasStichDatum = true;
        windowState->stichDatum = Day(stichDatumMember());
    }
    if (!startChanged && !typeChanged && Sender != endDatumMember()) return;
    const int32_t intervall = intervallTypMember()->GetAsInteger();
    TDateTime s = Day(startDatumMember()), e = Day(endDatumMember());
    if (startChanged) {
        // The start snaps to its interval first, so that the window keeps its
        // number of intervals.
        if (intervall == kIntervallWoche) s = FirstDayOfWeek(s);
        else if (intervall == kIntervallMonat) s = DateOf(FirstDayOfMonth(s));
        // The count comes from the map because the start has already changed here, and
        // intervallCount is derived from start and end, so it would measure the new start against
        // the old end. Moving a window of the 1st to the 7th to the 11th finds 7 in the map and
        // ends on the 17th.
        const auto known = windowState->counts.find(this);
        const int32_t count = known != windowState->counts.end() ? known->second : intervallCountMember()->GetAsInteger();
        e = WindowEnd(s, count, intervall);
    }
    if (intervall == kIntervallTag) {
        // With both ends included, 35 days after the start is the 36th day.
        e = std::min(e, s + 35);
    } else if (intervall == kIntervallWoche) {
        // After a switch of the type the window shrinks to the whole weeks inside it: Wednesday 3
        // to Thursday 18 January 2024 becomes Monday 8 to Sunday 14 January.
        if (typeChanged) {
            if (DayOfWeekMonday(s) != 1) s = FirstDayOfWeek(s) + 7;
            if (DayOfWeekMonday(e) != 7) e = FirstDayOfWeek(e) - 1;
        } else {
            // After a moved start or end the window grows outwards instead, so the day that was
            // chosen stays visible: an end on a Thursday becomes the Sunday after it.
            s = FirstDayOfWeek(s);
            e = FirstDayOfWeek(e) + 6;
        }
        // A window without a whole week comes out of the shrinking with its end before its start.
        // Wednesday 3 to Saturday 6 January 2024 gives a start of 8 January and an end of 31
        // December, and is then set to the one week from 8 to 14 January.
        if (e < s) e = s + 6;
        e = std::min(e, s + kMaxIntervals * 7 - 1);
    } else {
        // Months are widened outwards whichever member changed, so a switch of the type keeps the
        // partial months at both ends.
        s = DateOf(FirstDayOfMonth(s));
        e = DateOf(LastDayOfMonth(e));
        // A start of 1 January 2024 allows an end of 31 December 2026 at the latest.
        e = std::min(e, DateOf(IncMonth(s, kMaxIntervals)) - 1);
    }
    {
        // The corrections below are writes to the same members that lead into this method. They
        // are made under suppression and only where the day differs, so a window that is already
        // aligned is left untouched.
        TMemberChangedSuppression suppressed;
        if (Day(startDatumMember()) != s) startDatumMember()->SetAsDate(s);
        if (Day(endDatumMember()) != e) endDatumMember()->SetAsDate(e);
    }
    // Taken from the corrected dates, not from those first entered, because the next move of the
    // start must keep the size now shown.
    windowState->counts[this] = CountOf(s, e, intervall);
}

// Uses the same CountOf as the stored counts, so the member and the map agree for the same dates
// and type. It follows changes of start, end and type through its subscriptions.
void TResourceContainer::DeriveintervallCount(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? intervallCountSubscriber_.get() : nullptr;
    Subscribe(startDatumMember(), s, RequestReevaluate);
    Subscribe(endDatumMember(), s, RequestReevaluate);
    Subscribe(intervallTypMember(), s, RequestReevaluate);
    intervallCountMember()->SetAsInteger(
        CountOf(Day(startDatumMember()), Day(endDatumMember()), intervallTypMember()->GetAsInteger()));
}

void TResourceContainer::Derivezeilen(TKernElement* member, bool subscribe) {
    Derive("ResourceContainerZeilen", this, member, zeilenSubscriber_.get(), subscribe);
}
void TResourceContainer::DerivederivedGridCols(TKernElement* member, bool subscribe) {
    Derive("ResourceContainerDerivedGridCols", this, member, derivedGridColsSubscriber_.get(), subscribe);
}
void TResourceContainer::Deriveleistsums(TKernElement* member, bool subscribe) {
    Derive("ResourceContainerLeistsums", this, member, leistsumsSubscriber_.get(), subscribe);
}
void TResourceContainer::DeriveleistsumsPast(TKernElement* member, bool subscribe) {
    Derive("ResourceContainerLeistsumsPast", this, member, leistsumsPastSubscriber_.get(), subscribe);
}
void TResourceContainer::DeriveResourceLinks(TKernElement* member, bool subscribe) {
    Derive("ResourceContainerResourceLinks", this, member, ResourceLinksSubscriber_.get(), subscribe);
}

// Moves the window by whole intervals, backwards for a negative value: a weekly window starting on
// Monday 8 January 2024 starts on 1 January with -1. Months are stepped from the first of the
// month, so a short month can't change the day.
void TResourceContainer::IncrementDatum(int32_t value) {
    const TDateTime s = Day(startDatumMember());
    const int32_t intervall = intervallTypMember()->GetAsInteger();
    TDateTime next = s + value;
    if (intervall == kIntervallWoche) next = FirstDayOfWeek(s + 7.0 * value);
    else if (intervall == kIntervallMonat) next = DateOf(FirstDayOfMonth(IncMonth(DateOf(FirstDayOfMonth(s)), value)));
    // The end isn't set here; QorMemberChanged reacts to the new start and places the end by the
    // stored count.
    startDatumMember()->SetAsDate(next);
}

TClass TResourceContainer::GetEintraegeType() { return TResourceZeile::StaticClass(); }

// Tells the class of the objects shown in the rows from the type of the role's expression, without
// evaluating it, so it also works for a grid that has no rows. The result is null without a role,
// parent, expression or evaluator, or when the expression doesn't yield a list of objects; callers
// must expect that.
TClass TResourceContainer::GetDetailClass(TKernSubscriber* subscriber, int32_t requestedEvent) {
    auto* role = dynamic_cast<TWrapperLinkRolle*>(RolleObject());
    TKernObject* parent = resources::ParentOf(this);
    if (!role || !parent) return nullptr;
    // Subscribed before the test for an empty expression, so that a subscriber also learns of an
    // expression filled in later.
    Subscribe(role->EintraegeExpMember(), subscriber, requestedEvent);
    const std::string expression = role->EintraegeExpMember()->GetAsString();
    if (expression.empty() || !GetKernSystem()->GetEvaluator()) return nullptr;
    TKernMetaElement* type = GetKernSystem()->GetEvaluator()->ExpressionType(
        expression, parent->GetKernClassRTInfo()->GetClassTypeInfo(), false);
    // Two steps are needed, as the expression has the type of a list and the class hangs on its
    // element type.
    auto* list = dynamic_cast<TKernListTypeInfo*>(type);
    auto* element = list ? dynamic_cast<TKernClassTypeInfo*>(list->GetElementType()) : nullptr;
    return element && element->GetClassRTInfo() ? element->GetClassRTInfo()->GetObjectClass() : nullptr;
}

namespace {

// One column of the built-in grid template. EnsureGridCols pairs each with its German title; a
// null color leaves the color member of the new column untouched.
struct TTemplateColumn {
    const char* title;
    const char* expression;
    int32_t width;
    const char* renderer;
    const char* color;
    // The templates fill these flags by position, so a change of their order silently changes the
    // meaning of the four trailing values in every template row.
    bool summed, aligned, readOnly, tabStop;
};

void AddColumn(TKernSystem* system, TAbstractGridDef* def, int32_t index, const TTemplateColumn& c,
               const std::string& title) {
    auto* col = static_cast<TAbstractGridColDef*>(system->CreateNewObjectByExpressionName("GridColDef"));
    col->OrderIdxMember()->SetAsInteger(index);
    col->BreiteMember()->SetAsInteger(c.width);
    auto* ml = dynamic_cast<TBAMLString*>(col->TitelMember());
    // The title goes into the German slot when the member is multilingual and German is set up;
    // otherwise it becomes the plain text of the member.
    if (ml && KernLanguageList()->FindByString(1, "DE")) ml->GetStringByLanguage("DE")->SetAsString(title);
    else col->TitelMember()->SetAsString(title);
    col->ExpressionMember()->SetAsString(c.expression);
    col->RendererNameMember()->SetAsString(c.renderer);
    if (c.color) col->ColorMember()->SetAsString(c.color);
    col->SummiertMember()->SetAsBoolean(c.summed);
    if (c.aligned) {
        col->AlignmentMember()->SetAsInteger(1);
        col->TitelAlignmentMember()->SetAsInteger(1);
    }
    col->NurLesenMember()->SetAsBoolean(c.readOnly);
    col->TabStopMember()->SetAsBoolean(c.tabStop);
    def->gridcolsMember()->AddKernObject(col);
}

// The test for 0 guards the division when nothing is planned or done. With 90 minutes done and 30
// planned the result is 90 / 120 * 100 = 75.
constexpr const char* kPoC =
    "if (istMinuten+planMinuten)<>0 then (istMinuten/(istMinuten+planMinuten)*100)->round else 0 endif";
constexpr const char* kPlanColor = "if spalten->at(1).rsrcMinuten=0 then 'clBtnFace' else 'clWindow' endif";

}  // namespace

// Gives the role a grid definition with columns if it has none. The definition hangs on the role
// and not on the container, so it serves the other containers of that role too. Without a parent
// the call is an error; without a role it does nothing.
void TResourceContainer::EnsureGridCols() {
    TKernObject* parent = resources::ParentOf(this);
    if (!parent) throw Exception("TResourceContainer.EnsureGridCols called without ParentEintrag");
    TLinkRolle* role = RolleObject();
    if (!role) return;
    TKernSystem* system = GetKernSystem();
    TKernMultiLink* defs = role->gridDefsMember();
    auto* def = defs->Count() > 0 ? dynamic_cast<TAbstractGridDef*>(defs->GetKernObject(0)) : nullptr;
    if (!def) {
        def = static_cast<TAbstractGridDef*>(system->CreateNewObjectByExpressionName("GridDef"));
        defs->AddKernObject(def);
    }
    // These two settings are applied on each call, also to a definition that already has its
    // columns.
    def->EditingMember()->SetAsBoolean(true);
    def->GhostrowMember()->SetAsBoolean(false);
    // Columns that exist are kept as they are. The title loop at the end depends on this as well:
    // it pairs columns with the template by index, which needs a list that was empty before.
    if (def->gridcolsMember()->Count() > 0) return;
    // The comparison is for the exact class. Phases and projects have a template of their own; any
    // other class, and also null, gets the employee columns.
    const TClass rowClass = GetDetailClass();
    const bool phaseRows = rowClass == TProjektPhase::StaticClass();
    std::vector<std::pair<TTemplateColumn, std::string>> columns;
    if (phaseRows || rowClass == TProjekt::StaticClass()) {
        // Project and phase rows share one layout. They differ in the title of the first column
        // and in the budget expression, which tests the type of the row object before casting and
        // gives 0 for another type.
        columns = {
            {{"", "detailobj.asString", 151, "rndResourceList", nullptr, false, false, false, false},
             phaseRows ? "Projekt, Phase" : "Projekt"},
            {{"", "planMinuten", 54, "rudERU.MinuteRenderer", nullptr, true, true, false, false}, "Geplant"},
            {{"", "istMinuten", 48, "rudERU.MinuteRenderer", nullptr, true, true, false, false}, "Ist"},
            {{"", "planMinuten+istMinuten", 48, "rudERU.MinuteRenderer", nullptr, true, true, false, false}, "Total"},
            {{"",
              phaseRows ? "if detailObj->oclIsTypeOf(Projektphase) then "
                          "detailObj->oclAsType(Projektphase).planminutenint else 0 endif"
                        : "if detailObj->oclIsTypeOf(Projekt) then detailObj->oclAsType(Projekt).planminutenint else 0 "
                          "endif",
              48, "rudERU.MinuteRenderer", nullptr, true, true, true, false},
             "Budget"},
            {{"", kPoC, 40, "", nullptr, false, true, false, false}, "PoC %"},
            {{"", "spalten->at(1).planminuten", 109, "rndPlanMinuten", kPlanColor, true, true, false, true}, "Geplant"},
        };
    } else {
        // Employee rows have no budget column; in its stead they show the remaining minutes of the
        // interval beside the planned ones.
        columns = {
            {{"", "detailobj.asString", 201, "rndResourceList", nullptr, false, false, false, false}, "Mitarbeiter"},
            {{"", "planMinuten", 53, "rudERU.MinuteRenderer", nullptr, true, true, false, false}, "Geplant"},
            {{"", "istMinuten", 48, "rudERU.MinuteRenderer", nullptr, true, true, false, false}, "Ist"},
            {{"", "planMinuten+istMinuten", 48, "rudERU.MinuteRenderer", nullptr, true, true, false, false}, "Total"},
            {{"", kPoC, 40, "", nullptr, false, true, false, false}, "PoC %"},
            {{"", "spalten->at(1).restminuten", 54, "rndMinuten",
              "if spalten->at(1).rsrcMinuten=0 then 'clBtnFace' else '$00FFD7D7' endif", false, true, false, false},
             "Verfügbar"},
            {{"", "spalten->at(1).planminuten", 54, "rndPlanMinuten", kPlanColor, true, true, false, true}, "Geplant"},
        };
    }
    for (size_t i = 0; i < columns.size(); ++i)
        AddColumn(system, def, static_cast<int32_t>(i), columns[i].first, columns[i].second);
    // The other languages' titles through the program's dictionaries.
    const std::string jargon = std::to_string(GetIntegerProperty("Jargon"));
    TKernMultiLink* cols = def->gridcolsMember();
    for (const char* language : {"EN", "FR", "IT"}) {
        // A language that isn't set up has no slot to write to and is skipped.
        if (!KernLanguageList()->FindByString(1, language)) continue;
        for (int i = 0; i < cols->Count(); ++i) {
            auto* col = static_cast<TAbstractGridColDef*>(cols->GetKernObject(i));
            auto* ml = dynamic_cast<TBAMLString*>(col->TitelMember());
            if (!ml) continue;
            const std::string german = columns[static_cast<size_t>(i)].second;
            // The dictionary is named by the language followed by the jargon number, so jargon 2
            // with English asks for "EN2". The German title is the text looked up.
            ml->GetStringByLanguage(language)->SetAsString(TranslateToLanguage(language + jargon, german));
        }
    }
}

// The rows are derived and can't be added to directly. Instead the employee is added to a project,
// from which side the grid is seen: in a grid below a project or a phase obj is the employee,
// below an employee obj is the project. A phase passes the employee on to its project.
void TResourceContainer::AddZeilenObj(TUserEintrag* obj) {
    // The right is checked before the parent or obj is examined, so a refused call throws without
    // having changed anything.
    if (!MayAddRemoveZeilenObj(nullptr, RequestReevaluate))
        throw ExonMemberRightError(this, "AddZeilenObj", this, "zeilen");
    TKernObject* parent = resources::ParentOf(this);
    auto* employee = dynamic_cast<TProjektbearbeiter*>(obj);
    if (auto* projekt = dynamic_cast<TProjekt*>(parent); projekt && employee) projekt->AddBearbeiter(employee);
    else if (auto* phase = dynamic_cast<TProjektPhase*>(parent); phase && employee) {
        if (TProjekt* p = phase->GetProjekt()) p->AddBearbeiter(employee);
    } else if (auto* owner = dynamic_cast<TProjektbearbeiter*>(parent))
        if (auto* p = dynamic_cast<TProjekt*>(obj)) p->AddBearbeiter(owner);
}

// The counterpart of AddZeilenObj, working on the same project membership. Removing a row below a
// phase, or a phase row below an employee, ends the membership in the whole project and not just
// in that phase.
void TResourceContainer::RemoveZeilenObj(TUserEintrag* obj) {
    if (!MayAddRemoveZeilenObj(nullptr, RequestReevaluate))
        throw ExonMemberRightError(this, "RemoveZeilenObj", this, "zeilen");
    TKernObject* parent = resources::ParentOf(this);
    auto* employee = dynamic_cast<TProjektbearbeiter*>(obj);
    if (auto* projekt = dynamic_cast<TProjekt*>(parent); projekt && employee) projekt->RemoveBearbeiter(employee);
    else if (auto* phase = dynamic_cast<TProjektPhase*>(parent); phase && employee) {
        if (TProjekt* p = phase->GetProjekt()) p->RemoveBearbeiter(employee);
    } else if (auto* owner = dynamic_cast<TProjektbearbeiter*>(parent)) {
        if (auto* p = dynamic_cast<TProjekt*>(obj)) p->RemoveBearbeiter(owner);
        else if (auto* ph = dynamic_cast<TProjektPhase*>(obj))
            if (TProjekt* p = ph->GetProjekt()) p->RemoveBearbeiter(owner);
    }
}

// Asks the right at the object that owns the membership list: a project for its employees, an
// employee for his projects, and a phase by way of its project. A container with another parent,
// or with a phase that has no project, is refused.
bool TResourceContainer::MayAddRemoveZeilenObj(TKernSubscriber* subscriber, int32_t) {
    TQorSession* session = glbProjekt::Session();
    TKernObject* parent = resources::ParentOf(this);
    if (auto* projekt = dynamic_cast<TProjekt*>(parent))
        return projekt->CheckRight(session, kRightWrite, "bearbeiter", subscriber);
    if (auto* employee = dynamic_cast<TProjektbearbeiter*>(parent))
        return employee->CheckRight(session, kRightWrite, "bearbprojekte", subscriber);
    if (auto* phase = dynamic_cast<TProjektPhase*>(parent))
        if (TProjekt* projekt = phase->GetProjekt()) return projekt->CheckRight(session, kRightWrite, "bearbeiter", subscriber);
    return false;
}

void TResourceContainer::Delete() {
    resources::FreeSums(leistsumsMember());
    resources::FreeSums(leistsumsPastMember());
    // The rows go from the last to the first, with the count read again each time. The loop ends
    // because each row leaves the list when it is deleted.
    TKernMultiLink* rows = xzeilenMember();
    while (rows->Count() > 0) static_cast<TResourceZeile*>(rows->GetKernObject(rows->Count() - 1))->Delete();
    resources::FreeSums(derivedGridColsMember());
    // A container created later may get the same address; without this it could find the window
    // size of the deleted one.
    windowState->counts.erase(this);
    TPseudoContainer::Delete();
}

void TResourceContainer::ReloadFromDB() {
    TPseudoContainer::ReloadFromDB();
    // Marked out of date only if the list counts as current; any other deriver state is left as it
    // was.
    if (leistsumsMember()->GetDeriverState() == KernDeriverCurrent)
        leistsumsMember()->SetDeriverState(KernDeriverValueOutOfDate);
}

// ------------------------------------------------------------------ TResourceZeile

void TResourceZeile::Delete() {
    // The columns are deleted before the row itself, again from the end and until the list is
    // empty.
    TKernMultiLink* columns = spaltenMember();
    while (columns->Count() > 0) static_cast<TResourceSpalte*>(columns->GetKernObject(columns->Count() - 1))->Delete();
    TBusinessClassesRoot::Delete();
}

void TResourceZeile::DerivePlanMinuten(TKernElement* member, bool subscribe) {
    Derive("ResourceZeilePlanMinuten", this, member, PlanMinutenSubscriber_.get(), subscribe);
}
void TResourceZeile::DeriveIstMinuten(TKernElement* member, bool subscribe) {
    Derive("ResourceZeileIstMinuten", this, member, IstMinutenSubscriber_.get(), subscribe);
}
void TResourceZeile::DeriveresLinksFuture(TKernElement* member, bool subscribe) {
    Derive("ResourceZeileResLinksFuture", this, member, resLinksFutureSubscriber_.get(), subscribe);
}
void TResourceZeile::DeriveresLinksPeriod(TKernElement* member, bool subscribe) {
    Derive("ResourceZeileResLinksPeriod", this, member, resLinksPeriodSubscriber_.get(), subscribe);
}

// ------------------------------------------------------------------ TResourceSpalte

void TResourceSpalte::SetPlanMinuten(const std::string& value) {
    // A planned value typed into the cell is handed to the reverse side of the deriver that also
    // computes planMinuten, so reading and writing stay under one name.
    DeriverFactory().ReverseDerive("ResourceSpaltePlanMinuten", this, Variant(value), planMinutenMember());
}

// Limits one case, the writing of planMinuten, whose name is compared without regard to case.
// Other rights and members keep the result set at the start.
void TResourceSpalte::DoCheckRight(TQorSession* session, int32_t right, const std::string& memberName,
                                   TKernSubscriber* subscriber, bool& isFinal, bool& result) {
    result = true;
    isFinal = false;
    if (right != kRightWrite || text::UpperCase(memberName) != "PLANMINUTEN") return;
    TResourceZeile* row = zeileObject();
    TResourceContainer* container = row ? row->rescontainerObject() : nullptr;
    if (!container) return;
    // Employee, project and phase are worked out from the parent of the grid and the object of the
    // row, so a change of either calls for a new decision.
    Subscribe(container->ParentEintragMember(), subscriber, RequestResubscribe);
    Subscribe(row->detailObjMember(), subscriber, RequestResubscribe);
    TKernObject* parent = resources::ParentOf(container);
    TKernObject* object = row->detailObjMember()->GetKernObject();
    TProjektbearbeiter* employee = resources::EmployeeOf(parent, object);
    TProjekt* projekt = nullptr;
    TProjektPhase* phase = nullptr;
    // The parent is looked at before the row object, and the search stops at the first project
    // found. In an employee's grid with phase rows the parent gives none, and the row yields both
    // the phase and its project.
    for (TKernObject* o : {parent, object}) {
        if (projekt) break;
        if (auto* p = dynamic_cast<TProjekt*>(o)) projekt = p;
        else if (auto* ph = dynamic_cast<TProjektPhase*>(o)) {
            phase = ph;
            projekt = ph->GetProjekt();
        }
    }
    (void)session;
    result = MaySetResourcePlanMinutes(employee, projekt, phase, subscriber, isFinal);
}

// The length of the column is that of the container's interval type, which is why that member is
// subscribed too. A column without a row or container counts as a single day.
void TResourceSpalte::DeriveendDatum(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? endDatumSubscriber_.get() : nullptr;
    Subscribe(datumMember(), s, RequestReevaluate);
    TResourceZeile* row = zeileObject();
    TResourceContainer* container = row ? row->rescontainerObject() : nullptr;
    if (container) Subscribe(container->intervallTypMember(), s, RequestReevaluate);
    if (datumMember()->IsNull()) {
        endDatumMember()->SetToNull();
        return;
    }
    const int32_t intervall = container ? container->intervallTypMember()->GetAsInteger() : kIntervallTag;
    endDatumMember()->SetAsDate(IntervalEnd(Day(datumMember()), intervall));
}

void TResourceSpalte::DeriveplanMinuten(TKernElement* member, bool subscribe) {
    Derive("ResourceSpaltePlanMinuten", this, member, planMinutenSubscriber_.get(), subscribe);
}
void TResourceSpalte::DeriveplanMinutenTotal(TKernElement* member, bool subscribe) {
    Derive("ResourceSpaltePlanMinutenTotal", this, member, planMinutenTotalSubscriber_.get(), subscribe);
}
void TResourceSpalte::DeriveplanMinutenBearbeiter(TKernElement* member, bool subscribe) {
    Derive("ResourceSpaltePlanMinutenBearbeiter", this, member, planMinutenBearbeiterSubscriber_.get(), subscribe);
}
void TResourceSpalte::DeriversrcMinuten(TKernElement* member, bool subscribe) {
    Derive("ResourceSpalteRsrcMinuten", this, member, rsrcMinutenSubscriber_.get(), subscribe);
}
void TResourceSpalte::DeriverestMinuten(TKernElement* member, bool subscribe) {
    Derive("ResourceSpalteRestMinuten", this, member, restMinutenSubscriber_.get(), subscribe);
}
// The four members derived from here on share the deriver "ResourceSpalteEffWert"; the member
// passed to it is what tells them apart.
void TResourceSpalte::DeriveeffMinuten(TKernElement* member, bool subscribe) {
    Derive("ResourceSpalteEffWert", this, member, effMinutenSubscriber_.get(), subscribe);
}
void TResourceSpalte::DeriveeffMinutenExt(TKernElement* member, bool subscribe) {
    Derive("ResourceSpalteEffWert", this, member, effMinutenExtSubscriber_.get(), subscribe);
}
void TResourceSpalte::DeriveeffWertExt(TKernElement* member, bool subscribe) {
    Derive("ResourceSpalteEffWert", this, member, effWertExtSubscriber_.get(), subscribe);
}
void TResourceSpalte::DeriveeffWertKosten(TKernElement* member, bool subscribe) {
    Derive("ResourceSpalteEffWert", this, member, effWertKostenSubscriber_.get(), subscribe);
}
void TResourceSpalte::Deriveleistsum(TKernElement* member, bool subscribe) {
    Derive("ResourceSpalteLeistSum", this, member, leistsumSubscriber_.get(), subscribe);
}
void TResourceSpalte::DeriveValueType(TKernElement* member, bool subscribe) {
    Derive("ResourceSpalteValueType", this, member, ValueTypeSubscriber_.get(), subscribe);
}
// No derivation of its own: the list stays empty.
void TResourceSpalte::Derivelinks(TKernElement*, bool) {}

}  // namespace kalmor
