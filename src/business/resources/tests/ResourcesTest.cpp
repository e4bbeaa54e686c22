// Resource planning on an embedded database with a pinned clock: the window
// of a grid, the spread of a week's plan over its days, writing week and
// month values over finer links, the rights on every way to write a plan,
// loading in batches after the save before a read, the rights on a stored
// link, the rows of a grid below an employee, and the kind and rest of a
// column's plan.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "business/BusinessClasses.h"
#include "business/core/UpdateDbTracker.h"
#include "business/evaluations/Deriver.h"
#include "business/resources/ResourcePlan.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/FailingSave.h"
#include "business/tests/SystemSpace.h"
#include "business/users/RightKinds.h"
#include "kerncore/KernInterfaced.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// Each test builds its objects through the Resources fixture, changes plans through the free
// functions, the links or the grid's cells, and then reads derived members, rights or SQL counts
// back. Employee, Link, Role and Container make the input, while RowOf and StoredLinks fetch the
// result. A grid needs its role, parent and window before its rows or columns are read, because
// those are derived from them. The pinned clock and the replaceable rights answer are set up
// before a test body runs, so the expected dates and refusals are fixed values.
TDateTime D(int y, int m, int d) { return EncodeDate(y, m, d); }

// Holds one database space per test, together with the login, a project with code P and the rights
// answer that tests may switch or replace.
class Resources : public ::testing::Test {
protected:
    Resources() : space(AnsweredUserInstaller()) {
        TKernOcl::RegisterAsSystemEvaluator();
        // Noon on Wednesday 13 March 2024: the half is half a day. Defaults taken from today
        // therefore fall in March 2024, whatever day the tests run.
        PinClock(D(2024, 3, 13) + 0.5);
        login = Employee("Login");
        // The rights tests compare an employee with this login, so it has to be an employee of the
        // same space.
        space.Session()->SetLoginObject(login);
        // Everyone may do everything on objects, managers lead every project.
        SetAnsweredRights([this](TProjektbearbeiter*, int kind, TClass cls, TKernObject*, const std::string&, bool d) {
            // The lambda captures the fixture and reads the flag at each call, so a test can
            // change the manager right halfway through without installing a new answer.
            if (kind == kRightManager) return manager;
            // Writing a cell answers the default passed in, so CheckRight on a column shows what
            // the column itself decided and not a blanket yes.
            if (kind == kRightWrite && cls == TResourceSpalte::StaticClass()) return d;
            return kind <= 5 ? true : d;
        });
        projekt = space.New<TProjekt>("Projekt");
        projekt->CodeMember()->SetAsString("P");
    }
    // Without a week the employee gets no working-time record, which is how tests obtain someone
    // with no known available time. The entry date of 2020 lies before every plan date used here.
    TProjektbearbeiter* Employee(const std::string& name, const char* week = nullptr) {
        auto* e = space.New<TProjektbearbeiter>("Projektbearbeiter");
        e->AktivMember()->SetAsBoolean(true);
        e->NameMember()->SetAsString(name);
        // The counter keeps login names distinct when names repeat, as with the 450 employees
        // called E in the loading test.
        e->loginNameMember()->SetAsString(name + std::to_string(++users));
        e->EintrittPerMember()->SetAsDate(D(2020, 1, 1));
        if (week) {
            auto* r = space.New<TBearbeiterVorgabe>("BearbeiterVorgabe");
            // The text lists minutes per day from Monday on: "480,480,480,480,480,0,0" gives eight
            // hours from Monday to Friday and nothing at the weekend.
            r->SetbearbeiterObject(e);
            r->datumMember()->SetAsDate(D(2020, 1, 1));
            r->WTageMember()->SetAsString(week);
        }
        return e;
    }
    // Creates a link without saving it. A test that needs the stored row calls Save itself or goes
    // through a read that saves first.
    TResourceLink* Link(TProjektbearbeiter* e, TDateTime datum, int intervall, int minutes, TProjektPhase* phase = nullptr) {
        auto* l = space.New<TResourceLink>("ResourceLink");
        l->SetbearbeiterObject(e);
        // A phase brings its own project, so project and phase of a link agree; without one the
        // fixture's project is used.
        l->SetprojektObject(phase ? phase->GetProjekt() : projekt);
        l->SetphaseObject(phase);
        l->datumMember()->SetAsDate(datum);
        l->intervallMember()->SetAsInteger(intervall);
        l->planMinutenMember()->SetAsInteger(minutes);
        return l;
    }
    // The stored links of the employee: (datum, intervall, minutes) sorted.
    std::vector<std::tuple<TDateTime, int, int>> StoredLinks(TProjektbearbeiter* e) {
        std::unique_ptr<TKernObjectList> list(TKernObjectList::CreateTypedList(space.System(), TResourceLink::StaticClass()));
        // With -1 for both bounds the tests expect the employee's links back whatever their date.
        // The load also saves pending changes first, so the result includes links just written.
        LoadResourceLinks(std::vector<TKernObject*>{e}, list.get(), -1, -1);
        std::vector<std::tuple<TDateTime, int, int>> links;
        for (int i = 0; i < list->Count(); ++i) {
            auto* l = static_cast<TResourceLink*>(list->GetKernObject(i));
            links.emplace_back(l->datumMember()->GetAsDateTime(), l->intervallMember()->GetAsInteger(),
                               l->planMinutenMember()->GetAsInteger());
        }
        // Tuples sort by date, then interval, then minutes, so the expected lists do not depend on
        // the order in which rows were loaded.
        std::sort(links.begin(), links.end());
        return links;
    }
    // Asks the database by SQL instead of the objects in memory, which shows whether a change
    // really reached the table.
    int64_t Rows(const std::string& select) { return space.Scalar(select).AsInt64(); }
    TResourceContainer* Container(TKernObject* parent, TLinkRolle* role, int intervall, TDateTime start, TDateTime end) {
        auto* c = space.New<TResourceContainer>("ResourceContainer");
        c->SetRolleObject(role);
        c->ParentEintragMember()->SetKernObject(parent);
        // The interval type goes first because dates snap to it, and the start goes before the end
        // because moving the start shifts the end along. Setting the end last leaves exactly the
        // window asked for.
        c->intervallTypMember()->SetAsInteger(intervall);
        c->startDatumMember()->SetAsDate(start);
        c->endDatumMember()->SetAsDate(end);
        return c;
    }
    // Reading the rows derives them on demand. The answer is nullptr when the object has no row,
    // so callers check it before use.
    static TResourceZeile* RowOf(TResourceContainer* c, TKernObject* object) {
        TKernObjectList* rows = c->zeilenMember();
        for (int i = 0; i < rows->Count(); ++i) {
            auto* row = static_cast<TResourceZeile*>(rows->GetKernObject(i));
            if (row->detailObjMember()->GetKernObject() == object) return row;
        }
        return nullptr;
    }
    TWrapperLinkRolle* Role(const char* source, const char* target, const char* rows) {
        auto* typ = space.New<TWrapperLinkTyp>("WrapperLinkTyp");
        // Role A points at the class shown in the rows and role B at the class of the grid's
        // parent. Role A is returned, carrying the expression that leads from the parent to the
        // row objects.
        typ->RolleAObject()->TargetClassNameMember()->SetAsString(target);
        typ->RolleBObject()->TargetClassNameMember()->SetAsString(source);
        auto* role = static_cast<TWrapperLinkRolle*>(typ->RolleAObject());
        role->EintraegeExpMember()->SetAsString(rows);
        return role;
    }

    SystemSpace space;
    TProjektbearbeiter* login = nullptr;
    TProjekt* projekt = nullptr;
    // Answer to the manager right in the fixture's rights lambda; set it to false to test a user
    // who leads nothing.
    bool manager = true;
    int users = 0;
};

// ------------------------------------------------------------ the window

TEST_F(Resources, ANewGridStartsAfterTheLockDateElseOnTheFirstOfTheMonth) {
    // No lock date is set yet, so the pinned 13 March gives 1 March. A day grid opens with seven
    // intervals, hence the end on 7 March.
    auto* plain = space.New<TResourceContainer>("ResourceContainer");
    EXPECT_EQ(plain->stichDatumMember()->GetAsDateTime(), D(2024, 3, 1));
    EXPECT_EQ(plain->intervallTypMember()->GetAsInteger(), kIntervallTag);
    EXPECT_EQ(plain->endDatumMember()->GetAsDateTime(), D(2024, 3, 7));

    // The quarter day checks that a time of day in the lock date is ignored: the grid starts on
    // the day after, 1 April.
    space.Setting<TDateTimeProperty>("Sperrdatum")->PropertyValueMember()->SetAsDateTime(D(2024, 3, 31) + 0.25);
    space.Setting<TIntegerProperty>("PlanungsIntervall")->PropertyValueMember()->SetAsInteger(2);
    auto* locked = space.New<TResourceContainer>("ResourceContainer");
    EXPECT_EQ(locked->stichDatumMember()->GetAsDateTime(), D(2024, 4, 1));
    EXPECT_EQ(locked->startDatumMember()->GetAsDateTime(), D(2024, 4, 1));
    // Again seven intervals, now whole months: April to October.
    EXPECT_EQ(locked->endDatumMember()->GetAsDateTime(), D(2024, 10, 31));

    // A reference date set in a grid is the next grid's.
    locked->stichDatumMember()->SetAsDate(D(2024, 5, 6));
    // The lock date is still set and would give 1 April, so the remembered reference date takes
    // precedence over it.
    EXPECT_EQ(space.New<TResourceContainer>("ResourceContainer")->stichDatumMember()->GetAsDateTime(), D(2024, 5, 6));
    plain->Delete();
}

TEST_F(Resources, TheWindowSnapsToItsIntervalsAndAMoveKeepsTheirNumber) {
    auto* c = space.New<TResourceContainer>("ResourceContainer");
    c->intervallTypMember()->SetAsInteger(kIntervallMonat);
    // January to March are 90 days and March to May are 92. The move below has to count months and
    // not days to end on 31 May.
    c->startDatumMember()->SetAsDate(D(2023, 1, 1));
    c->endDatumMember()->SetAsDate(D(2023, 3, 31));
    EXPECT_EQ(c->intervallCountMember()->GetAsInteger(), 3);
    c->IncrementDatum(2);
    EXPECT_EQ(c->startDatumMember()->GetAsDateTime(), D(2023, 3, 1));
    EXPECT_EQ(c->endDatumMember()->GetAsDateTime(), D(2023, 5, 31));
    EXPECT_EQ(c->intervallCountMember()->GetAsInteger(), 3);

    // Weeks: a Wednesday start moves to its Monday, the window keeps its
    // five weeks; an end beyond 36 weeks is cut.
    c->intervallTypMember()->SetAsInteger(kIntervallWoche);
    c->startDatumMember()->SetAsDate(D(2024, 3, 4));
    // 4 March to 7 April are 35 days, five whole weeks. After the start snaps to 11 March, the end
    // is 35 days on, less one: 14 April.
    c->endDatumMember()->SetAsDate(D(2024, 4, 7));
    EXPECT_EQ(c->intervallCountMember()->GetAsInteger(), 5);
    c->startDatumMember()->SetAsDate(D(2024, 3, 13));
    EXPECT_EQ(c->startDatumMember()->GetAsDateTime(), D(2024, 3, 11));
    EXPECT_EQ(c->endDatumMember()->GetAsDateTime(), D(2024, 4, 14));
    c->IncrementDatum(-1);
    EXPECT_EQ(c->startDatumMember()->GetAsDateTime(), D(2024, 3, 4));
    EXPECT_EQ(c->intervallCountMember()->GetAsInteger(), 5);
    c->endDatumMember()->SetAsDate(D(2025, 6, 1));
    // The start is back on 4 March, so the cut window runs 252 days, to 10 November 2024, well
    // before the requested June.
    EXPECT_EQ(c->endDatumMember()->GetAsDateTime(), D(2024, 3, 4) + 36 * 7 - 1);
    EXPECT_EQ(c->intervallCountMember()->GetAsInteger(), 36);
    c->Delete();
}

// ------------------------------------------------------------ plans of days

TEST_F(Resources, AWeekSpreadsOverTheDaysByTheAvailableTime) {
    TProjektbearbeiter* full = Employee("Voll", "480,480,480,480,480,0,0");
    // Has no working-time record, so there are no daily shares to weight by and the week is split
    // evenly over seven days.
    TProjektbearbeiter* none = Employee("Ohne");
    TResourceLink* week = Link(full, D(2024, 3, 4), kIntervallWoche, 2400);
    TResourceLink* even = Link(none, D(2024, 3, 4), kIntervallWoche, 2400);
    space.Save();
    EXPECT_EQ(week->dailyResourceMinutesMember()->GetAsString(), "480,480,480,480,480,0,0");
    for (int day = 0; day < 7; ++day) {
        // Each weekday holds 480 of the 2400 available minutes, a fifth, and so gets 2400 / 5 =
        // 480. The even split gives about 342.86 on each day, weekend included.
        EXPECT_DOUBLE_EQ(week->PlanMinutenForDay(day, nullptr, RequestReevaluate), day < 5 ? 480 : 0) << day;
        EXPECT_DOUBLE_EQ(even->PlanMinutenForDay(day, nullptr, RequestReevaluate), 2400.0 / 7) << day;
    }
    // A day link replaces the week's share of its day.
    TResourceLink* monday = Link(full, D(2024, 3, 4), kIntervallTag, 60);
    // Starts as false so that the true expected below can only come from the call.
    bool hasValue = false;
    // Monday counts 60 instead of its 480 share, and Tuesday to Friday keep theirs: 60 + 1920 =
    // 1980. The sum works on the links handed in, so the unsaved day link counts too.
    EXPECT_DOUBLE_EQ(SumResourcePlanMinutes(std::vector<TResourceLink*>{week, monday}, hasValue, nullptr,
                                            RequestReevaluate, D(2024, 3, 4), D(2024, 3, 10)),
                     60 + 4 * 480);
    EXPECT_TRUE(hasValue);
}

// ------------------------------------------------------------ writing

TEST_F(Resources, AWeekValueReplacesTheDaysOfItsWeekAndAMonthValueSplitsAWeekAcrossItsStart) {
    TProjektbearbeiter* e = Employee("Maier", "480,480,480,480,480,0,0");
    Link(e, D(2024, 3, 5), kIntervallTag, 100);
    Link(e, D(2024, 3, 12), kIntervallTag, 200);  // the next week
    space.Save();
    // 7 March is a Thursday; the value is stored on the Monday of its week, 4 March. The day link
    // of 5 March lies inside that week and goes, while that of 12 March stays. The number arrives
    // as text, as typed into a cell.
    SetResourcePlanMinutes(e, projekt, nullptr, D(2024, 3, 7), kIntervallWoche, Variant("1200"), nullptr, nullptr);
    using L = std::vector<std::tuple<TDateTime, int, int>>;
    EXPECT_EQ(StoredLinks(e), (L{{D(2024, 3, 4), kIntervallWoche, 1200}, {D(2024, 3, 12), kIntervallTag, 200}}));

    // The week of 26.2. reaches into March: its February days become day
    // links with their shares, then it goes.
    SetResourcePlanMinutes(e, projekt, nullptr, D(2024, 2, 26), kIntervallWoche, Variant(2400), nullptr, nullptr);
    // 20 March is stored as 1 March. The month takes in the week of 4 March and the day of 12
    // March. Of the week from 26 February, Monday to Thursday survive as 4 x 480; Friday's 480
    // falls on 1 March and is covered by the month value.
    SetResourcePlanMinutes(e, projekt, nullptr, D(2024, 3, 20), kIntervallMonat, Variant(9000), nullptr, nullptr);
    EXPECT_EQ(StoredLinks(e), (L{{D(2024, 2, 26), kIntervallTag, 480},
                                 {D(2024, 2, 27), kIntervallTag, 480},
                                 {D(2024, 2, 28), kIntervallTag, 480},
                                 {D(2024, 2, 29), kIntervallTag, 480},
                                 {D(2024, 3, 1), kIntervallMonat, 9000}}));
    // Counts the whole table, so replaced links must be gone from the database and not just from
    // the employee's list.
    EXPECT_EQ(Rows("select count(*) from ResourceLink"), 5);

    // An empty value removes the week's link; the month supplies its share again.
    SetResourcePlanMinutes(e, projekt, nullptr, D(2024, 3, 1), kIntervallMonat, Variant(""), nullptr, nullptr);
    // Clearing March takes the month link away; the four day links of February lie outside the
    // month and remain.
    EXPECT_EQ(StoredLinks(e).size(), 4u);
}

TEST_F(Resources, AValueThatIsNoWholeNumberChangesNothing) {
    TProjektbearbeiter* e = Employee("Maier", "480,480,480,480,480,0,0");
    // Both links are in the way of a write around 6 March: a week value would remove this one, and
    // a month value would also split the week below. The text therefore has to be refused before
    // either is touched.
    TResourceLink* day = Link(e, D(2024, 3, 5), kIntervallTag, 100);
    TResourceLink* week = Link(e, D(2024, 2, 26), kIntervallWoche, 2400);
    space.Save();
    // "12x" begins with digits and must still be refused, not read as 12.
    for (const char* value : {"abc", "12x"})
        for (int intervall : {kIntervallWoche, kIntervallMonat})
            EXPECT_NE(MessageOf<Exception>([&] {
                          SetResourcePlanMinutes(e, projekt, nullptr, D(2024, 3, 6), intervall, Variant(value), nullptr,
                                                 nullptr);
                      }),
                      "(no error)")
                << value;
    EXPECT_TRUE(space.System()->GetDirtyObjects().empty());
    // Both links were saved together, so their states stay equal as long as neither was changed or
    // deleted on its own.
    EXPECT_EQ(day->GetPersistenceState(), week->GetPersistenceState());
    EXPECT_EQ(day->planMinutenMember()->GetAsInteger(), 100);
    EXPECT_EQ(Rows("select count(*) from ResourceLink"), 2);
}

TEST_F(Resources, AUserWithoutTheRightWritesNoPlanThroughAnyEntry) {
    TProjektbearbeiter* other = Employee("Huber");
    // Without the manager right, and with a plan that belongs to Huber and not to the login,
    // nothing is left that would permit the write.
    manager = false;
    TResourceContainer* c = Container(projekt, Role("Projekt", "Projektbearbeiter", "bearbeiter"), kIntervallWoche,
                                      D(2024, 3, 4), D(2024, 3, 31));
    // The employee joins after the grid was made; his row appears because the rows are derived
    // when RowOf reads them.
    projekt->AddBearbeiter(other);
    space.Save();
    TResourceZeile* row = RowOf(c, other);
    ASSERT_NE(row, nullptr);
    auto* column = static_cast<TResourceSpalte*>(row->spaltenMember()->GetKernObject(0));
    const char* denied = "write access denied to resource data";
    EXPECT_EQ(MessageOf<Exception>([&] {
                  SetResourcePlanMinutes(other, projekt, nullptr, D(2024, 3, 4), kIntervallWoche, Variant(60), nullptr,
                                         nullptr);
              }),
              denied);
    EXPECT_EQ(MessageOf<Exception>([&] { column->SetPlanMinuten("60"); }), denied);
    // Calls the reverse derivation by its registered name, so that writing through the derived
    // member is held to the same check as the direct calls.
    EXPECT_EQ(MessageOf<Exception>([&] {
                  DeriverFactory().ReverseDerive("ResourceSpaltePlanMinuten", column, Variant(60),
                                                 column->planMinutenMember());
              }),
              denied);
    // The fixture answers cell writes with the default it is given, so this refusal is the
    // column's own.
    EXPECT_FALSE(column->CheckRight(space.Session(), kRightWrite, "planMinuten", nullptr));
    // None of the refused attempts may leave a row behind, not even a link without minutes.
    EXPECT_EQ(Rows("select count(*) from ResourceLink"), 0);

    // His own plan, and a project manager's: written through the cell.
    manager = true;
    column->SetPlanMinuten("60");
    // The cell is read again after the write, so its derived value has to follow the new link.
    EXPECT_EQ(column->planMinutenMember()->GetAsInteger(), 60);
    EXPECT_EQ(Rows("select count(*) from ResourceLink"), 1);
    // A project planned by phases takes no plan without a phase, finally.
    projekt->xResourcePlanPhasesMember()->SetAsBoolean(true);
    bool isFinal = false;
    // The login asks for himself and holds the manager right, yet is refused: the missing phase
    // outweighs both. The final flag marks the refusal as one that rights cannot overturn.
    EXPECT_FALSE(MaySetResourcePlanMinutes(login, projekt, nullptr, nullptr, isFinal));
    EXPECT_TRUE(isFinal);
    c->Delete();
}

TEST_F(Resources, AStoredLinkIsWrittenAndDeletedOnlyByItsEmployeeOrWhoLeadsItsProject) {
    // No right records: every operation answers the link's own default, and
    // the login holds the project-leader right.
    SetAnsweredRights([](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&, bool d) {
        return kind == kRightManager ? true : d;
    });
    TProjektbearbeiter* other = Employee("Huber");
    auto* led = space.New<TProjekt>("Projekt");
    led->CodeMember()->SetAsString("L");
    led->SetprojektleiterObject(login);
    // The login must not lead the fixture's project, or the links in it would be writable for that
    // reason.
    projekt->SetprojektleiterObject(other);
    TResourceLink* own = Link(login, D(2024, 3, 4), kIntervallWoche, 60);
    TResourceLink* others = Link(other, D(2024, 3, 4), kIntervallWoche, 60);
    TResourceLink* othersInLed = Link(other, D(2024, 3, 4), kIntervallWoche, 60);
    // Link placed it in the fixture's project; moving it here leaves the leader of the project as
    // the one difference from the link before it.
    othersInLed->SetprojektObject(led);
    auto* phase = space.New<TProjektPhase>("ProjektPhase");
    phase->SetProjektObject(led);
    // Link takes the project from the phase, so this one belongs to the led project as well.
    TResourceLink* othersInLedPhase = Link(other, D(2024, 3, 11), kIntervallWoche, 60, phase);
    space.Save();

    struct Case {
        const char* what;
        TResourceLink* link;
        int right;
        // An empty member asks about the link as a whole, a name about that single member.
        const char* member;
        bool granted;
    };
    // The same rule has to hold for the whole link and for its members, for writing and for
    // deleting. Reading another's plan stays allowed.
    const Case cases[] = {
        {"another's link, write", others, kRightWrite, "", false},
        {"another's link, write planMinuten", others, kRightWrite, "planMinuten", false},
        {"another's link, write datum", others, kRightWrite, "datum", false},
        {"another's link, write bearbeiter", others, kRightWrite, "bearbeiter", false},
        {"another's link, delete", others, kRightDelete, "", false},
        {"another's link, read planMinuten", others, kRightRead, "planMinuten", true},
        {"own link, write planMinuten", own, kRightWrite, "planMinuten", true},
        {"own link, delete", own, kRightDelete, "", true},
        {"another's link in a led project, write planMinuten", othersInLed, kRightWrite, "planMinuten", true},
        {"another's link in a led project, delete", othersInLed, kRightDelete, "", true},
        {"another's link in a phase of a led project, delete", othersInLedPhase, kRightDelete, "", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.link->CheckRight(space.Session(), c.right, c.member, nullptr), c.granted) << c.what;
    EXPECT_FALSE(others->CheckDelete(false, nullptr));
    // Leading the target project is not enough to move another's link into it; otherwise a change
    // of project would open a link the login may not write.
    EXPECT_FALSE(others->CheckLinkMember("projekt", led, 0, false));
}

// ------------------------------------------------------------ loading

TEST_F(Resources, LinksLoadInBatchesOf200AfterTheSaveBeforeTheRead) {
    std::vector<TKernObject*> employees;
    for (int i = 0; i < 450; ++i) employees.push_back(Employee("E"));
    // One link belongs to the first employee and a later one to the last, so finding both proves
    // that the first and the last batch were read.
    Link(static_cast<TProjektbearbeiter*>(employees.front()), D(2024, 3, 4), kIntervallWoche, 60);
    space.Save();
    // 2 March is a Saturday. A week link covering it is dated Monday 26 February and would be
    // missed if the search began at the given start.
    const std::vector<std::string> conditions = ResourceLinkConditions(employees, D(2024, 3, 2), D(2024, 3, 31));
    ASSERT_EQ(conditions.size(), 3u);
    std::vector<size_t> ids;
    // Ids are separated by commas, so their number is the commas plus one. This works because the
    // date part of a condition contains no comma.
    for (const std::string& c : conditions) ids.push_back(static_cast<size_t>(std::count(c.begin(), c.end(), ',')) + 1);
    EXPECT_EQ(ids, (std::vector<size_t>{200, 200, 50}));
    // The start moves back to its week's Monday, here before the first of its month.
    EXPECT_EQ(conditions[2].substr(conditions[2].find(") AND (")),
              ") AND (datum between '26.02.2024' and '31.03.2024')");

    // A link not yet saved is saved first and found.
    Link(static_cast<TProjektbearbeiter*>(employees.back()), D(2024, 3, 11), kIntervallTag, 30);
    std::unique_ptr<TKernObjectList> found(TKernObjectList::CreateTypedList(space.System(), TResourceLink::StaticClass()));
    LoadResourceLinks(employees, found.get(), D(2024, 3, 2), D(2024, 3, 31));
    EXPECT_EQ(found->Count(), 2);

    // A failing save fails no read: the change stays dirty, the read covers
    // the stored rows.
    InterfacePtr<IUpdateDbListener> failing(new FailingSave);
    // The tracker is reached through a global function and can outlive this test, so the listener
    // has to be removed again below or later saves would fail too.
    GetUpdateDbTracker().AddListener(failing);
    TResourceLink* unsaved = Link(static_cast<TProjektbearbeiter*>(employees[7]), D(2024, 3, 12), kIntervallTag, 30);
    std::unique_ptr<TKernObjectList> again(TKernObjectList::CreateTypedList(space.System(), TResourceLink::StaticClass()));
    LoadResourceLinks(employees, again.get(), D(2024, 3, 2), D(2024, 3, 31));
    // Still the two links stored earlier: the third one could not be saved and is not in the
    // table.
    EXPECT_EQ(again->Count(), 2);
    const auto& dirty = space.System()->GetDirtyObjects();
    EXPECT_NE(std::find(dirty.begin(), dirty.end(), unsaved), dirty.end());
    GetUpdateDbTracker().RemoveListener(failing.get());

    // A null employee raises an error while the conditions are built, before anything is read.
    EXPECT_EQ(MessageOf<Exception>([&] { ResourceLinkConditions(std::vector<TKernObject*>{nullptr}, -1, -1); }),
              "Error in LoadResourceLinks: filterList-Element of type nil not allowed.");
}

// ------------------------------------------------------------ rows and columns

TEST_F(Resources, PhaseRowsBelowAnEmployeeComeUnderTheirProject) {
    auto phase = [&](const char* code, int order, bool assigned) {
        auto* p = space.New<TProjektPhase>("ProjektPhase");
        p->SetProjektObject(projekt);
        p->CodeMember()->SetAsString(code);
        p->orderIdxMember()->SetAsInteger(order);
        p->BearbeiterZuordnungMember()->SetAsBoolean(true);
        auto* link = space.New<TBearbeiterPhaseLink>("BearbeiterPhaseLink");
        link->SetPhaseObject(p);
        link->SetBearbeiterObject(login);
        // Inactive links make the phase unassigned although the link object exists.
        link->AktivMember()->SetAsBoolean(assigned);
        return p;
    };
    // B is created before A but has the higher order index, so the expected order A, B has to come
    // from the index.
    TProjektPhase* b = phase("B", 2, true);
    TProjektPhase* a = phase("A", 1, true);
    phase("C", 3, false);
    TResourceContainer* c = Container(login, Role("Projektbearbeiter", "ProjektPhase", "bearbeiterphasen.phase"),
                                      kIntervallWoche, D(2024, 3, 4), D(2024, 3, 31));
    EXPECT_EQ(c->GetDetailClass(), TProjektPhase::StaticClass());
    TKernObjectList* rows = c->zeilenMember();
    std::vector<TKernObject*> objects;
    for (int i = 0; i < rows->Count(); ++i)
        objects.push_back(static_cast<TResourceZeile*>(rows->GetKernObject(i))->detailObjMember()->GetKernObject());
    // The project heads its phases as a row of its own. C is missing because its assignment is
    // inactive.
    EXPECT_EQ(objects, (std::vector<TKernObject*>{projekt, a, b}));
    auto* row = static_cast<TResourceZeile*>(rows->GetKernObject(1));
    // The window shows four weeks, yet the row has the full number of columns; the surplus ones
    // are just not displayed.
    ASSERT_EQ(row->spaltenMember()->Count(), kMaxIntervals);
    auto* second = static_cast<TResourceSpalte*>(row->spaltenMember()->GetKernObject(1));
    EXPECT_EQ(second->datumMember()->GetAsDateTime(), D(2024, 3, 11));
    EXPECT_EQ(second->endDatumMember()->GetAsDateTime(), D(2024, 3, 17));
    c->Delete();
}

TEST_F(Resources, AColumnTellsTheKindOfItsPlanAndWhatIsLeftOfTheAvailableTime) {
    TProjektbearbeiter* e = Employee("Maier", "480,480,480,480,480,0,0");
    projekt->AddBearbeiter(e);
    TProjekt* other = space.New<TProjekt>("Projekt");
    TResourceLink* elsewhere = Link(e, D(2024, 3, 4), kIntervallWoche, 1000);
    // The same employee's plan on another project: it counts in the total and lowers the rest, but
    // not in this grid's own plan value.
    elsewhere->SetprojektObject(other);
    Link(e, D(2024, 3, 4), kIntervallWoche, 600);       // week 1: week only
    Link(e, D(2024, 3, 11), kIntervallWoche, 600);      // week 2: week and day
    Link(e, D(2024, 3, 12), kIntervallTag, 200);
    TResourceLink* month = Link(e, D(2024, 4, 1), kIntervallMonat, 4000);  // weeks of April: month only
    space.Save();
    TResourceContainer* c = Container(projekt, Role("Projekt", "Projektbearbeiter", "bearbeiter"), kIntervallWoche,
                                      D(2024, 3, 4), D(2024, 4, 28));
    TResourceZeile* row = RowOf(c, e);
    ASSERT_NE(row, nullptr);
    auto column = [&](int k) { return static_cast<TResourceSpalte*>(row->spaltenMember()->GetKernObject(k)); };
    // Columns 2 and 3 are the weeks of 18 and 25 March, which have no link at all, and column 4 is
    // the first week of April, covered by the month. All three count as calculated because no link
    // of their own week or days exists.
    const int kinds[] = {kValueGesetzt, kValueGemischt, kValueBerechnet, kValueBerechnet, kValueBerechnet};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(column(k)->ValueTypeMember()->GetAsInteger(), kinds[k]) << k;
    (void)month;

    // 2400 available, 1600 planned on all projects in the first week.
    EXPECT_EQ(column(0)->rsrcMinutenMember()->GetAsInteger(), 2400);
    EXPECT_EQ(column(0)->planMinutenMember()->GetAsInteger(), 600);
    // 600 here and 1000 on the other project make 1600; 2400 - 1600 leaves 800.
    EXPECT_EQ(column(0)->planMinutenTotalMember()->GetAsInteger(), 1600);
    EXPECT_EQ(column(0)->restMinutenMember()->GetAsInteger(), 800);
    // Writing the cell: 1800 planned in all, 600 left.
    column(0)->SetPlanMinuten("800");
    // The 800 replaces the former 600: 800 + 1000 = 1800 and 2400 - 1800 = 600. The values follow
    // without a new grid.
    EXPECT_EQ(column(0)->planMinutenTotalMember()->GetAsInteger(), 1800);
    EXPECT_EQ(column(0)->restMinutenMember()->GetAsInteger(), 600);
    // Without plan the whole time is left; no recorded work shows null.
    EXPECT_TRUE(column(2)->planMinutenMember()->IsNull());
    EXPECT_TRUE(column(2)->effWertExtMember()->IsNull());
    EXPECT_EQ(column(2)->restMinutenMember()->GetAsInteger(), 2400);
    c->Delete();
}

// ------------------------------------------------------------ the grid

TEST_F(Resources, TheGridRepeatsItsIntervalColumnsForEachIntervalShown) {
    TWrapperLinkRolle* role = Role("Projekt", "Projektbearbeiter", "bearbeiter");
    auto* orphan = space.New<TResourceContainer>("ResourceContainer");
    EXPECT_EQ(MessageOf<Exception>([&] { orphan->EnsureGridCols(); }),
              "TResourceContainer.EnsureGridCols called without ParentEintrag");
    // 70 days, counting both ends, are ten weeks.
    TResourceContainer* c = Container(projekt, role, kIntervallWoche, D(2024, 3, 4), D(2024, 3, 4) + 70 - 1);
    EXPECT_EQ(c->intervallCountMember()->GetAsInteger(), 10);
    TKernObjectList* shown = c->derivedGridColsMember();
    // Five fixed columns, then "Verfügbar" and "Geplant" once per week.
    ASSERT_EQ(shown->Count(), 5 + 2 * 10);
    auto col = [&](int i) { return static_cast<TTransientGridColDef*>(shown->GetKernObject(i)); };
    EXPECT_EQ(col(0)->ExpressionMember()->GetAsString(), "detailobj.asString");
    // Columns 0 to 4 are fixed, 5 and 6 belong to the first week, 7 and 8 to the second. Column 8
    // is thus the plan of week two, and OCL's at counts from 1, hence at(2).
    EXPECT_EQ(col(8)->ExpressionMember()->GetAsString(), "spalten->at(2).planminuten");
    EXPECT_EQ(col(8)->ColorMember()->GetAsString(),
              "if spalten->at(2).rsrcMinuten=0 then 'clBtnFace' else 'clWindow' endif");
    EXPECT_EQ(col(8)->OrderIdxMember()->GetAsInteger(), 8);
    auto* first = static_cast<TAbstractGridColDef*>(col(0)->templateGridColObject());
    EXPECT_EQ(first->TitelMember()->GetAsString(), "Mitarbeiter");
    EXPECT_EQ(col(5)->TitelMember()->GetAsString(), "Verfügbar");

    // Fewer weeks show fewer columns; every row keeps its 36 columns.
    c->endDatumMember()->SetAsDate(D(2024, 3, 31));
    EXPECT_EQ(c->intervallCountMember()->GetAsInteger(), 4);
    // The list fetched earlier is used again without asking the container, so the change of the
    // end must reach that same list: 5 + 2 * 4 = 13.
    EXPECT_EQ(shown->Count(), 5 + 2 * 4);
    for (int i = 0; i < c->zeilenMember()->Count(); ++i)
        EXPECT_EQ(static_cast<TResourceZeile*>(c->zeilenMember()->GetKernObject(i))->spaltenMember()->Count(), kMaxIntervals);
    // The template is made once per role.
    TResourceContainer* again = Container(projekt, role, kIntervallWoche, D(2024, 3, 4), D(2024, 3, 31));
    again->EnsureGridCols();
    // Five fixed and two repeated columns. A second grid that built its own template would bring
    // the role to 14.
    EXPECT_EQ(static_cast<TAbstractGridDef*>(role->gridDefsMember()->GetKernObject(0))->gridcolsMember()->Count(), 7);
    c->Delete();
    again->Delete();
    orphan->Delete();
}

}  // namespace
}  // namespace kalmor::test
