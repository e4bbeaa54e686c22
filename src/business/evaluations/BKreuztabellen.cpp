// Cross tables: the minutes of an employee, a project or a phase per row and
// day (or month), each cell telling whether its minutes are open, billed or
// both.
//
// TKreuztabellenContainer rebuilds its rows (TKreuztabelleninfo) from the
// work sums of a group processor whenever its period, interval, grouping or
// holiday option changes. The groupings offered depend on the parent's
// class; a row starts where a sum's group values differ from the row's, and
// every sum that falls on a cell of a row adds to that cell.
//
// FillKreuztabelle builds the rows of the printed cross table directly from
// the services of an entry: one row per project (for an employee) or per
// employee (for a project or phase), in the entry's OwnedKTInfo.
#include "business/evaluations/Kreuztabellen.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/core/BusinessClassSupport.h"
#include "business/core/ListedObjects.h"
#include "business/core/Sync.h"
#include "business/evaluations/GroupProcessor.h"
#include "business/common/SettingsByName.h"
#include "business/common/WithheldValues.h"
#include "business/users/BUsers.h"
#include "business/users/RightKinds.h"
#include "business/common/qorSessionAccess.h"
#include "foundation/TranslationManager.h"
#include "kern/KernList.h"
#include "kern/KernMLString.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "kern/KernValueSet.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateCalc.h"
#include "platform/DateTime.h"
#include "platform/LocaleCompare.h"

namespace kalmor {

namespace {

// The kinds of a cell. A new row starts with kNichtZugeordnet in all its cells, and
// FillKreuztabelle takes this value as the sign that no service has reached the cell yet.
enum KTInfo : int32_t { kNichtZugeordnet = 0, kOffen = 1, kVerrechnet = 2, kBeides = 3 };

// The longest month needs 31 columns; a week uses the first 7 and a year has one column per month.
// Columns are numbered from 1 throughout, and the callers drop a day that falls outside 1 to 31.
constexpr int kColumns = 31;

// The minutes of a column live in the members d1 to d31 and are found by name, so column 5 is d5.
// The column must lie between 1 and kColumns, because the result is cast and used without a check.
TBAInteger* DayCell(TKreuztabelleninfo* row, int column) {
    return static_cast<TBAInteger*>(row->MemberByName("d" + std::to_string(column)));
}
// The counterpart of DayCell for the kind of a cell, in the members t1 to t31; the same range
// applies.
TBAValueSet* KindCell(TKreuztabelleninfo* row, int column) {
    return static_cast<TBAValueSet*>(row->MemberByName("t" + std::to_string(column)));
}
// The levels count from 1, while the index into Grouping::details counts from 0, hence the + 1 at
// the callers. No grouping has more than four details, so the default branch stands for level 4.
TKernObjectReference* DetailOf(TKreuztabelleninfo* row, int level) {
    switch (level) {
    case 1: return row->detail1Member();
    case 2: return row->detail2Member();
    case 3: return row->detail3Member();
    default: return row->detail4Member();
    }
}

// The holiday activity, none when the setting is empty.
TKernObject* HolidayActivity(TKernSubscriber* subscriber) {
    return GetObjectProperty("Ferientaetigkeit", subscriber);
}

// ------------------------------------------------------------ the groupings

enum class Dim { Projekt, Phase, ParentPhase, Bearbeiter, Typ };
// Tells which set of groupings applies and which list of the group processor receives the parent.
// None has no groupings, so such a container stays without rows.
enum class ParentKind { Projekt, Bearbeiter, Phase, None };

// One way to group the table. The groupBy text goes to the group processor, details fill detail1
// to detail4 of a row in order, and sortBy orders the sums before rows are made. ParentPhase
// occurs only in details, because it is derived from the phase of a sum and is no group of the
// processor.
struct Grouping {
    const char* caption;
    const char* groupBy;
    std::vector<Dim> details;
    std::vector<Dim> sortBy;
};

// A null parent fails each cast and so gives None.
ParentKind KindOf(TKernObject* parent) {
    if (dynamic_cast<TProjektPhase*>(parent)) return ParentKind::Phase;
    if (dynamic_cast<TProjekt*>(parent)) return ParentKind::Projekt;
    if (dynamic_cast<TProjektbearbeiter*>(parent)) return ParentKind::Bearbeiter;
    return ParentKind::None;
}

// The position in these lists is the value held in the grouping member, and DerivegroupingCaptions
// writes the captions in the same order. Moving or inserting an entry therefore changes what an
// already chosen number means. The lists are static, so callers may keep references into them.
const std::vector<Grouping>& GroupingsOf(ParentKind kind) {
    using D = Dim;
    static const std::vector<Grouping> projekt = {
        {"Bearbeiter", "BEARBEITER", {D::Bearbeiter}, {D::Bearbeiter}},
        {"Phase, Bearbeiter", "PHASE,BEARBEITER", {D::Phase, D::Bearbeiter}, {D::Phase, D::Bearbeiter}},
        {"Bearbeiter, Phase", "BEARBEITER,PHASE", {D::Bearbeiter, D::Phase}, {D::Bearbeiter, D::Phase}},
        {"Bearbeiter, Tätigkeit", "BEARBEITER,TYP", {D::Bearbeiter, D::Typ}, {D::Bearbeiter, D::Typ}},
        {"Tätigkeit_long", "TYP", {D::Typ}, {D::Typ}}};
    static const std::vector<Grouping> bearbeiter = {
        {"Projekt", "PROJEKT", {D::Projekt}, {D::Projekt}},
        {"Projekt, Phase", "PROJEKT,PHASE", {D::Projekt, D::Phase}, {D::Projekt, D::Phase}},
        {"Projekt, Phase, Subphase, Tätigkeit", "PROJEKT,PHASE,TYP", {D::Projekt, D::ParentPhase, D::Phase, D::Typ},
         {D::Projekt, D::Phase}},
        {"Projekt, Tätigkeit", "PROJEKT,TYP", {D::Projekt, D::Typ}, {D::Projekt, D::Typ}},
        {"Projekt, Phase, Tätigkeit", "PROJEKT,PHASE,TYP", {D::Projekt, D::Phase, D::Typ},
         {D::Projekt, D::Phase, D::Typ}},
        {"Tätigkeit_long", "TYP", {D::Typ}, {D::Typ}}};
    static const std::vector<Grouping> phase = {
        {"Bearbeiter", "BEARBEITER", {D::Bearbeiter}, {D::Bearbeiter}},
        {"Bearbeiter, Tätigkeit", "BEARBEITER,TYP", {D::Bearbeiter, D::Typ}, {D::Bearbeiter, D::Typ}},
        {"Tätigkeit_long", "TYP", {D::Typ}, {D::Typ}}};
    static const std::vector<Grouping> none;
    switch (kind) {
    case ParentKind::Projekt: return projekt;
    case ParentKind::Bearbeiter: return bearbeiter;
    case ParentKind::Phase: return phase;
    default: return none;
    }
}

TKernObject* ValueOf(TLeistSum* sum, Dim dim) {
    switch (dim) {
    case Dim::Projekt: return sum->ProjektMember()->GetKernObject();
    case Dim::Bearbeiter: return sum->BearbeiterMember()->GetKernObject();
    case Dim::Typ: return sum->TypMember()->GetKernObject();
    case Dim::Phase: return sum->PhaseMember()->GetKernObject();
    // Null both for a sum without a phase and for a phase at the top of its tree; Derivezeilen
    // tells the two cases apart.
    case Dim::ParentPhase: {
        auto* phase = dynamic_cast<TProjektPhase*>(sum->PhaseMember()->GetKernObject());
        return phase ? phase->ParentPhaseObject() : nullptr;
    }
    }
    return nullptr;
}

// The position of a phase in its tree: the order indexes from the top phase
// down to the phase itself.
std::vector<int32_t> TreePosition(TProjektPhase* phase) {
    // The path is gathered from the phase upwards and then reversed, so that the comparison starts
    // at the top of the tree. A phase without an order index counts as 0.
    std::vector<int32_t> path;
    for (TProjektPhase* p = phase; p; p = p->ParentPhaseObject())
        path.push_back(p->orderIdxMember()->IsNull() ? 0 : p->orderIdxMember()->GetAsInteger());
    std::reverse(path.begin(), path.end());
    return path;
}

int ComparePhases(TProjektPhase* a, TProjektPhase* b) {
    const std::vector<int32_t> pa = a ? TreePosition(a) : std::vector<int32_t>{};
    const std::vector<int32_t> pb = b ? TreePosition(b) : std::vector<int32_t>{};
    // The shorter path is filled up with zeros. A phase at 2 thus comes before its subphase at 2,
    // 1, since 0 is less than 1, and both come before a phase at 3. A missing phase is an empty
    // path.
    for (size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const int32_t x = i < pa.size() ? pa[i] : 0, y = i < pb.size() ? pb[i] : 0;
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

int CompareValues(TKernObject* a, TKernObject* b, Dim dim) {
    // A missing value sorts before an existing one and two missing values are equal, so sums
    // without a phase, for example, stand together at the front of their group.
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    if (dim == Dim::Phase || dim == Dim::ParentPhase)
        return ComparePhases(dynamic_cast<TProjektPhase*>(a), dynamic_cast<TProjektPhase*>(b));
    return LocaleCompareText(a->GetStringRepresentation(1), b->GetStringRepresentation(1));
}

// ----------------------------------------------------------------- rows

// The open and billed minutes that fall on each cell of a row.
struct CellSums {
    // One element more than there are columns, so a column number serves directly as index and
    // element 0 stays unused. The used flag keeps a day whose minutes add up to zero apart from a
    // day without sums.
    std::array<int64_t, kColumns + 1> open{}, billed{};
    std::array<bool, kColumns + 1> used{};
};

// Writes the collected sums into the members of a row. Cells no sum has reached are left as
// InitializeNew set them, with null minutes and the kind kNichtZugeordnet.
void WriteCells(TKreuztabelleninfo* row, const CellSums& cells) {
    for (int c = 1; c <= kColumns; ++c) {
        if (!cells.used[c]) continue;
        const int64_t open = cells.open[c], billed = cells.billed[c];
        DayCell(row, c)->SetAsInteger(static_cast<int32_t>(open + billed));
        const bool hasOpen = open != 0, hasBilled = billed != 0;
        // With 120 open and 60 billed minutes the cell holds 180 and is kBeides; with 120 open and
        // none billed it is kOffen. A used cell whose two sums are both zero also becomes kBeides.
        KindCell(row, c)->SetAsInteger(hasOpen == hasBilled ? kBeides : (hasOpen ? kOffen : kVerrechnet));
    }
}

// The last day of the period of a container.
TDateTime PeriodEnd(TDateTime from, int32_t interval) {
    // The last day is included. Interval 0 is a week of seven days. Interval 1 ends with the month
    // of the start date, so a start on 15 March gives 31 March. The rest is a year: 1 January 2024
    // leads to 31 December 2024.
    switch (interval) {
    case 0: return from + 6;
    case 1: {
        const DateParts d = DecodeDate(from);
        return EncodeDate(d.Year, d.Month, DaysInMonth(d.Year, d.Month));
    }
    default: return IncMonth(from, 12) - 1;
    }
}

// The column of a day: days from the start, or months for a year.
int ColumnOf(TDateTime from, int32_t interval, TDateTime day) {
    // Both branches number the start as column 1. For a year starting in November 2023, February
    // 2024 gives 12 + (2 - 11) + 1 = 4, the fourth month.
    if (interval == 2) {
        const DateParts a = DecodeDate(from), b = DecodeDate(day);
        return (b.Year - a.Year) * 12 + (b.Month - a.Month) + 1;
    }
    return static_cast<int>(DateOf(day) - DateOf(from)) + 1;
}

}  // namespace

// ------------------------------------------------------------- the container

bool TKreuztabellenContainer::GetExpandable() { return false; }

TClass TKreuztabellenContainer::GetEintraegeType() { return TKreuztabelleninfo::StaticClass(); }

TClass TKreuztabellenContainer::GetValueType(TKernSubscriber*, int32_t) { return TKreuztabelleninfo::StaticClass(); }

// The container owns the rows in its zeilen member, which Derivezeilen creates and deletes; the
// base class decides for the other links.
bool TKreuztabellenContainer::ownsOtherEnd(TKernMember* linkMemb) {
    return linkMemb == zeilenMember() || TWrapperLinkContainer::ownsOtherEnd(linkMemb);
}

void TKreuztabellenContainer::DoCheckRight(TQorSession*, int32_t, const std::string&, TKernSubscriber*, bool&,
                                           bool& result) {
    // The container grants each right asked for. Whether a user may read the figures is decided by
    // the rows, in TKreuztabelleninfo::DoCheckRight.
    result = true;
}

void TKreuztabellenContainer::DerivegroupingCaptions(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? groupingCaptionsSubscriber_.get() : nullptr;
    Subscribe(ParentEintragMember(), s, RequestResubscribe);
    // The captions are translated, so a change of language has to build the text again.
    if (s)
        if (TBALanguage* language = CurrentLanguageAttribute(GetKernSystem())) Subscribe(language, s, RequestReevaluate);
    std::string text;
    // Each caption ends with a line break, and its place in the text, counted from 0, is the
    // number to store in the grouping member. A parent without groupings gives an empty text.
    for (const Grouping& g : GroupingsOf(KindOf(GetParent()))) text += Translate(g.caption) + "\n";
    groupingCaptionsMember()->SetAsString(text);
}

void TKreuztabellenContainer::Derivezeilen(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? zeilenSubscriber_.get() : nullptr;
    // The subscriptions come before the early return below, so a container that has no start date
    // yet is evaluated again once it gets one.
    Subscribe(startDateMember(), s, RequestReevaluate);
    Subscribe(intervalMember(), s, RequestReevaluate);
    Subscribe(groupingMember(), s, RequestReevaluate);
    Subscribe(excludeFerienMember(), s, RequestReevaluate);
    Subscribe(ParentEintragMember(), s, RequestResubscribe);
    TKernObjectList* rows = zeilenMember();
    // Removes the rows of the previous evaluation first, so the early return below leaves an empty
    // table.
    DeleteListedObjects(rows);

    TUserEintrag* parent = GetParent();
    const ParentKind kind = KindOf(parent);
    const std::vector<Grouping>& groupings = GroupingsOf(kind);
    int32_t index = groupingMember()->IsNull() ? 0 : groupingMember()->GetAsInteger();
    // The sign of the stored grouping is ignored, so -2 selects the same entry as 2.
    if (index < 0) index = -index;
    if (kind == ParentKind::None || startDateMember()->IsNull() || index >= static_cast<int32_t>(groupings.size())) return;
    const Grouping& grouping = groupings[index];
    const int32_t interval = intervalMember()->IsNull() ? 0 : intervalMember()->GetAsInteger();
    const TDateTime from = DateOf(startDateMember()->GetAsDateTime());
    const TDateTime to = PeriodEnd(from, interval);
    const bool withoutHoliday = excludeFerienMember()->GetAsBoolean();
    // Stays null when the option is off or no holiday activity is set; the filter below and the
    // extra group then drop out.
    TKernObject* holiday = withoutHoliday ? HolidayActivity(s) : nullptr;

    SaveBeforeReading();
    // The processor takes lists of entries, so the parent is wrapped in a list of one. The
    // processor keeps only a plain pointer to it, so this list has to live until Execute has run.
    std::unique_ptr<TKernObjectList> self(TKernObjectList::CreateTypedList(GetKernSystem(), TUserEintrag::StaticClass()));
    self->AddKernObject(parent);
    TGroupProcessor processor;
    if (kind == ParentKind::Bearbeiter) processor.BearbeiterList = self.get();
    else if (kind == ParentKind::Projekt) processor.ProjektList = self.get();
    else processor.PhaseList = self.get();
    processor.SkipFlatRate = true;
    processor.UseDateCondition = true;
    processor.DateFrom = from;
    processor.DateTo = to;
    std::string groupBy = grouping.groupBy;
    // Sums can be told to be holiday only if they are split by activity, so TYP is added when the
    // grouping lacks it. Several sums may then fall on one cell: 120 minutes of one activity and
    // 60 of another on the same day add up to 180.
    if (holiday && groupBy.find("TYP") == std::string::npos) groupBy += ",TYP";
    // The last group has to fit ColumnOf, which counts months for interval 2 and days for a week
    // or a month.
    groupBy += interval == 2 ? ",MONTH" : ",DAY";
    processor.SetGroupBy(groupBy);
    processor.Execute();
    std::unique_ptr<TKernObjectList> result(TKernObjectList::CreateTypedList(GetKernSystem(), TLeistSum::StaticClass()));
    processor.SortResult(result.get());
    std::vector<TLeistSum*> sums;
    for (int i = 0; i < result->Count(); ++i) sums.push_back(static_cast<TLeistSum*>(result->GetKernObject(i)));
    // Rows are built from neighbouring sums only, so sums that belong together must stand
    // together. The sort is stable and thus keeps the order given by SortResult where the sortBy
    // values are equal.
    std::stable_sort(sums.begin(), sums.end(), [&](TLeistSum* a, TLeistSum* b) {
        for (Dim d : grouping.sortBy) {
            const int c = CompareValues(ValueOf(a, d), ValueOf(b, d), d);
            if (c != 0) return c < 0;
        }
        return false;
    });

    TKreuztabelleninfo* row = nullptr;
    CellSums cells;
    std::vector<TKreuztabelleninfo*> made;
    for (TLeistSum* sum : sums) {
        if (holiday && sum->TypMember()->GetKernObject() == holiday) continue;
        if (sum->LeistungCountMember()->GetAsInteger() == 0) continue;
        // The first level at which the sum differs from the current row, or 0 if it continues that
        // row. The first sum counts as different at level 1.
        int level = 0;
        if (!row) level = 1;
        else
            for (size_t i = 0; i < grouping.details.size(); ++i) {
                const Dim d = grouping.details[i];
                // A sum without a phase has no parent phase to compare either. The level is
                // skipped, so a change from a phase to no phase within one project is found at the
                // phase itself, level 3, and not at level 2.
                if (d == Dim::ParentPhase && !sum->PhaseMember()->GetKernObject()) continue;
                if (ValueOf(sum, d) != DetailOf(row, static_cast<int>(i) + 1)->GetKernObject()) {
                    level = static_cast<int>(i) + 1;
                    break;
                }
            }
        if (level > 0) {
            // The finished row must receive its cells before they are cleared for the next one.
            if (row) WriteCells(row, cells);
            cells = CellSums{};
            row = TKernObject::CreateOfClass<TKreuztabelleninfo>(GetKernSystem());
            row->parentEintragMember()->SetKernObject(parent);
            for (size_t i = 0; i < grouping.details.size(); ++i)
                DetailOf(row, static_cast<int>(i) + 1)->SetKernObject(ValueOf(sum, grouping.details[i]));
            // Only the details from the changed level on are shown. If the phase at level 2
            // changes within the same project, showDetail1 is false while showDetail2 and
            // showDetail3 are true, so the project is not repeated.
            row->showDetail1Member()->SetAsBoolean(level <= 1);
            row->showDetail2Member()->SetAsBoolean(level <= 2);
            row->showDetail3Member()->SetAsBoolean(level <= 3);
            made.push_back(row);
        }
        const int column = ColumnOf(from, interval, sum->datumMember()->GetAsDateTime());
        if (column < 1 || column > kColumns) continue;
        cells.used[column] = true;
        cells.open[column] += sum->MinutenIntOffenMember()->GetAsInteger();
        cells.billed[column] += sum->MinutenIntVerrechnetMember()->GetAsInteger();
    }
    // The loop writes a row only when the next one begins, so the last row is written here.
    if (row) WriteCells(row, cells);
    // The sums were needed only for this calculation. The vector still holds the skipped ones, so
    // they are deleted too; the rows keep the minutes and the detail objects but no sums.
    for (TLeistSum* sum : sums) sum->Delete();
    for (TKreuztabelleninfo* r : made) rows->AddKernObject(r);
}

// ------------------------------------------------------------------- a row

void TKreuztabelleninfo::InitializeNew() {
    TBusinessClassesRoot::InitializeNew();
    for (int c = 1; c <= kColumns; ++c) {
        // Null minutes mean that nothing falls on the day, which differs from a day with 0
        // minutes. WriteCells and FillKreuztabelle both rely on this starting state.
        DayCell(this, c)->SetToNull();
        KindCell(this, c)->SetAsInteger(kNichtZugeordnet);
    }
}

// Adds up the 31 cells of the row and follows each of them, so the sum is evaluated again when a
// cell changes. The total is kept as a TCheckedCount, the same form in which FillKreuztabelle
// fills the cells.
void TKreuztabelleninfo::DerivedSum(TKernElement*, bool subscribe) {
    TKernSubscriber* s = subscribe ? dSumSubscriber_.get() : nullptr;
    TCheckedCount total;
    for (int c = 1; c <= kColumns; ++c) {
        TBAInteger* cell = DayCell(this, c);
        Subscribe(cell, s, RequestReevaluate);
        total.Add(RowCountOf(cell));
    }
    SetChecked(dSumMember(), total);
}

void TKreuztabelleninfo::DoCheckRight(TQorSession* session, int32_t right, const std::string&,
                                      TKernSubscriber* subscriber, bool&, bool& result) {
    // Refused unless one of the cases below grants it: a right other than reading, a missing login
    // or a row without a known parent gives no access. The base class is not asked.
    result = false;
    if (right != kRightRead) return;
    TProjektbearbeiter* login = SessionLogin(session);
    if (!login) return;
    Subscribe(parentEintragMember(), subscriber, RequestResubscribe);
    TKernObject* parent = parentEintragMember()->GetKernObject();
    // For an employee's table, the employee reads his own rows; otherwise the reader must be
    // administrator, supervisor, tracking controller or team leader of that employee.
    if (auto* employee = dynamic_cast<TProjektbearbeiter*>(parent)) {
        result = employee == login || login->HasClassRight(kRightAdmin, nullptr, "", false, subscriber) ||
                 login->HasClassRight(kRightSupervisor, nullptr, "", false, subscriber) ||
                 login->HasClassRight(kRightTrackingController, nullptr, "", false, subscriber) ||
                 login->HasTeamleiterRight(employee, subscriber, RequestReevaluate, nullptr);
    } else if (auto* phase = dynamic_cast<TProjektPhase*>(parent)) {
        // A phase has no leader check of its own here; the leader right on its project decides,
        // and a phase without a project is refused.
        TProjekt* projekt = phase->GetProjekt();
        result = projekt && projekt->HasProjektleiterRight(session, subscriber);
    } else if (auto* projekt = dynamic_cast<TProjekt*>(parent)) {
        result = projekt->HasProjektleiterRight(session, subscriber);
    }
}

// ------------------------------------------------------ the printed table

void FillKreuztabelle(TUserEintrag* root, int32_t interval, TKernSubscriber* subscriber, bool excludeFerien,
                      bool subscribe, TDateTime startDate) {
    SaveBeforeReading();
    TKernMultiLink* owned = root->OwnedKTInfoMember();
    // Clears the rows of the last call, from the end, because emptying the owning reference or
    // deleting may shorten the list. Both references are cleared before the row is deleted.
    for (int i = owned->Count() - 1; i >= 0; --i) {
        auto* row = dynamic_cast<TKreuztabelleninfo*>(owned->GetKernObject(i));
        if (!row) continue;
        row->DetailElementMember()->SetKernObject(nullptr);
        row->OwningElementMember()->SetKernObject(nullptr);
        row->Delete();
    }
    TKernSubscriber* s = subscribe ? subscriber : nullptr;
    const TDateTime from = DateOf(startDate);
    TDateTime to = from + 6;
    if (interval == 1) {
        // Goes into the following month and back from its first day: 1 January + 31 is 1 February,
        // less one day 31 January. From 1 February of a common year it reaches 4 March and so
        // gives 28 February.
        const DateParts d = DecodeDate(from + 31);
        to = EncodeDate(d.Year, d.Month, 1) - 1;
    }
    else if (interval == 2) to = IncMonth(from, 12) - 1;
    const std::string where = SqlHelper().BetweenDates("datum", from, to);

    TKernSystem* system = root->GetKernSystem();
    std::unique_ptr<TKernObjectList> open(TKernObjectList::CreateTypedList(system, TLeistung::StaticClass()));
    std::unique_ptr<TKernObjectList> billed(TKernObjectList::CreateTypedList(system, TLeistung::StaticClass()));
    // Gathers the services of an entry and, for a phase, those of its subphases at all depths. The
    // lambda receives itself as a parameter because it cannot name itself for the recursion.
    auto collect = [&](auto&& self, TKernObject* entry) -> void {
        for (const char* name : {"offeneLeistungen", "verrechneteLeistungen"}) {
            auto* list = dynamic_cast<TKernMultiLink*>(entry->FindMemberByName(name));
            // The lists are found by member name, and an entry class without one of them is passed
            // over.
            if (!list) continue;
            if (s) WatchMember(list, s, RequestResubscribe);
            list->FetchBySQLCondition(name[0] == 'o' ? open.get() : billed.get(), where, "");
        }
        if (auto* phase = dynamic_cast<TProjektPhase*>(entry)) {
            TKernMultiLink* subs = phase->SubPhasenMember();
            for (int i = 0; i < subs->Count(); ++i)
                if (TKernObject* sub = subs->GetKernObject(i)) self(self, sub);
        }
    };
    collect(collect, root);

    // The table of a project or phase has one row per employee, any other entry one row per
    // project.
    const bool byEmployee = dynamic_cast<TProjekt*>(root) || dynamic_cast<TProjektPhase*>(root);
    TKernObject* holiday = excludeFerien ? HolidayActivity(s) : nullptr;
    for (TKernObjectList* list : {open.get(), billed.get()})
        for (int i = 0; i < list->Count(); ++i) {
            auto* service = dynamic_cast<TLeistung*>(list->GetKernObject(i));
            if (!service) continue;
            if (s) {
                // The service is followed before the checks below may skip it, so that one without
                // a date, employee or project can enter the table once it gets one.
                Subscribe(service->MinutenIntMember(), s, RequestReevaluate);
                Subscribe(service->VerrechnetMember(), s, RequestReevaluate);
                Subscribe(service->DatumMember(), s, RequestReevaluate);
                Subscribe(service->MemberByName("Projekt"), s, RequestResubscribe);
                Subscribe(service->MemberByName("Bearbeiter"), s, RequestResubscribe);
            }
            if (holiday && service->typObject() == holiday) continue;
            TKernObject* key = byEmployee ? static_cast<TKernObject*>(service->GetBearbeiter())
                                          : static_cast<TKernObject*>(service->GetProjekt());
            if (!key) continue;
            TKreuztabelleninfo* row = nullptr;
            // The row is searched among those made so far in this call, since the old ones were
            // deleted above. A service of an already known employee or project thus joins the
            // existing row.
            for (int r = 0; r < owned->Count() && !row; ++r) {
                auto* candidate = dynamic_cast<TKreuztabelleninfo*>(owned->GetKernObject(r));
                if (candidate && candidate->DetailElementMember()->GetKernObject() == key) row = candidate;
            }
            if (!row) {
                row = TKernObject::CreateOfClass<TKreuztabelleninfo>(system);
                row->DetailElementMember()->SetKernObject(key);
                row->OwningElementMember()->SetKernObject(root);
                row->parentEintragMember()->SetKernObject(root);
                // Setting the owning element may already have entered the row in the list; it is
                // added only when it is missing, so it does not stand there twice.
                if (owned->IndexOf(row) < 0) owned->AddKernObject(row);
            }
            // The check comes after the row is made, so a service without a date still gives its
            // employee or project a row, but no minutes.
            if (service->DatumMember()->IsNull()) continue;
            const TDateTime day = DateOf(service->DatumMember()->GetAsDateTime());
            // For a year the column is the calendar month, so March is column 3. Otherwise it is
            // the number of days from the start plus 1, so the first day is column 1.
            const int column = interval == 2 ? DecodeDate(day).Month : static_cast<int>(day - from) + 1;
            if (column < 1 || column > kColumns) continue;
            // The minutes under the reader's read check: a day with minutes
            // he may not read is withheld.
            TBAInteger* cell = DayCell(row, column);
            const TCheckedCount minutes = CheckedCountOf(service->MinutenIntMember());
            if (minutes.Withheld || !service->MinutenIntMember()->IsNull()) SetChecked(cell, RowCountOf(cell).Add(minutes));
            else if (cell->IsNull() && !IsWithheld(cell)) cell->SetAsInteger(0);
            TBAValueSet* kind = KindCell(row, column);
            const bool isBilled = service->VerrechnetMember()->GetAsBoolean();
            // The kind follows the billed flag of the services and not their minutes. A first open
            // service gives kOffen, a billed one on the same day turns it into kBeides, and from
            // there it no longer changes.
            const int32_t was = kind->GetAsInteger();
            if (was == kNichtZugeordnet) kind->SetAsInteger(isBilled ? kVerrechnet : kOffen);
            else if ((was == kOffen && isBilled) || (was == kVerrechnet && !isBilled)) kind->SetAsInteger(kBeides);
        }
}

}  // namespace kalmor
