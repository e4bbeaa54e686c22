// Cross tables (the container's rows from the grouped sums, the printed
// table's rows from the services) and the turnover evaluation, on an
// embedded database.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/evaluations/Kreuztabellen.h"
#include "business/evaluations/tests/EvaluationValues.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/SystemSpace.h"
#include "business/users/RightKinds.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernValueSet.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"

namespace kalmor::test {
namespace {

// Currency counts ten-thousandths, so Money(60) holds 600000 and amounts compare exactly as whole
// numbers.
Currency Money(int64_t units) { return Currency{units * 10000}; }

// Fixture for all the tests here. GoogleTest builds a fresh one for each test, so every test
// starts from its own space with a logged-in employee, a lead currency and one productive project
// type.
class Evaluations : public ::testing::Test {
protected:
    Evaluations() : space(AnsweredUserInstaller()) {
        TKernOcl::RegisterAsSystemEvaluator();
        // The user member is still null during this call, so NewEmployee skips the Stufe; this
        // employee gets one at the end of the constructor.
        user = NewEmployee("Anna");
        space.Session()->SetLoginObject(user);
        Grant({6, 7});
        lead = space.New<TWaehrung>("Waehrung");
        // The lead currency points at itself. NewProjekt then gives this same currency to every
        // project, so no test has to deal with two currencies.
        lead->SetLeitwaehrungObject(lead);
        space.New<TTarifstufe>("Tarifstufe");
        // Employees made from here on share this Stufe, because NewEmployee copies it from the
        // user.
        user->SetStufeObject(space.New<TBearbeiterStufe>("BearbeiterStufe"));
        productive = space.New<TProjektTyp>("ProjektTyp");
        productive->ProduktivMember()->SetAsBoolean(true);
    }
    // The user holds these named right kinds; on objects the hooks' defaults
    // decide when asked to, else every object right is granted.
    void Grant(std::vector<int> kinds, bool defaultsDecide = false) {
        // The kinds are captured by copy because the answer is asked for long after this call has
        // returned and its argument is gone.
        SetAnsweredRights([kinds, defaultsDecide](TProjektbearbeiter*, int kind, TClass, TKernObject*,
                                                  const std::string&, bool byDefault) {
            // Kinds up to 5 never reach the list below, so naming one of them in kinds has no
            // effect. Only defaultsDecide changes their answer.
            if (kind <= 5) return defaultsDecide ? byDefault : true;
            return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
        });
    }
    TProjektbearbeiter* NewEmployee(const std::string& name) {
        auto* e = space.New<TProjektbearbeiter>("Projektbearbeiter");
        e->AktivMember()->SetAsBoolean(true);
        e->NameMember()->SetAsString(name);
        if (user) e->SetStufeObject(user->StufeObject());
        return e;
    }
    // Without a type the project's type stays unset, which is enough for the cross tables. The
    // turnover tests pass one, since there it decides whether services count.
    TProjekt* NewProjekt(const std::string& code, TProjektTyp* type = nullptr) {
        auto* p = space.New<TProjekt>("Projekt");
        p->CodeMember()->SetAsString(code);
        p->SetWaehrungObject(lead);
        if (type) p->SettypObject(type);
        return p;
    }
    TProjektPhase* NewPhase(TProjekt* projekt, const std::string& code, int order) {
        auto* phase = space.New<TProjektPhase>("ProjektPhase");
        phase->SetProjektObject(projekt);
        phase->CodeMember()->SetAsString(code);
        phase->orderIdxMember()->SetAsInteger(order);
        return phase;
    }
    // A service of minutes at 60 an hour, so that its value is its minutes.
    template <class T = TOffeneLeistung>
    T* NewService(TProjekt* projekt, TProjektPhase* phase, TDateTime day, int minutes, TKernObject* activity = nullptr,
                  TProjektbearbeiter* employee = nullptr) {
        // The object is made by class name and handed back as T, so the string must name the same
        // class as T. Any T other than TOffeneLeistung gets the billed name, so a third service
        // class would need its own branch.
        auto* s = space.New<T>(std::is_same_v<T, TOffeneLeistung> ? "OffeneLeistung" : "VerrechneteLeistung");
        SetReference(s, "Bearbeiter", employee ? employee : user);
        SetReference(s, "Projekt", projekt);
        if (phase) SetReference(s, "phase", phase);
        if (activity) SetReference(s, "typ", activity);
        s->DatumMember()->SetAsDate(day);
        // 60 an hour is 1 a minute: 90 minutes are worth 90. Both rates are equal, so the internal
        // and external values cannot differ, and the turnover tests can read minutes as money.
        s->AnsatzIntMember()->SetAsCurrency(Money(60));
        s->AnsatzExtMember()->SetAsCurrency(Money(60));
        s->MinutenIntMember()->SetAsInteger(minutes);
        return s;
    }
    TVerrechneteLeistung* NewBilledService(TProjekt* projekt, TDateTime day, int minutes) {
        return NewService<TVerrechneteLeistung>(projekt, nullptr, day, minutes);
    }
    TTaetigkeit* NewActivity(const std::string& code) {
        auto* a = space.New<TTaetigkeit>("Taetigkeit");
        a->CodeMember()->SetAsString(code);
        return a;
    }
    // The interval is 0 for a week, 1 for a month and 2 for a year. The grouping is the zero-based
    // position in the captions offered for the parent's class, so for an employee 0 is by project
    // and 1 by project and phase.
    TKreuztabellenContainer* NewCrossTable(TUserEintrag* parent, int interval, TDateTime start, int grouping) {
        auto* c = space.New<TKreuztabellenContainer>("KreuztabellenContainer");
        c->ParentEintragMember()->SetKernObject(parent);
        c->intervalMember()->SetAsInteger(interval);
        c->startDateMember()->SetAsDate(start);
        c->groupingMember()->SetAsInteger(grouping);
        // Holidays count unless a test switches this on, so most tests need no holiday activity in
        // the settings.
        c->excludeFerienMember()->SetAsBoolean(false);
        return c;
    }
    // The vector holds bare pointers to rows that belong to the container. Changing the grouping
    // frees them, so call this again after such a change instead of keeping an earlier result.
    static std::vector<TKreuztabelleninfo*> Rows(TKreuztabellenContainer* c) {
        std::vector<TKreuztabelleninfo*> rows;
        TKernObjectList* list = c->zeilenMember();
        for (int i = 0; i < list->Count(); ++i) rows.push_back(static_cast<TKreuztabelleninfo*>(list->GetKernObject(i)));
        return rows;
    }
    // The minutes of a column, -1 when null.
    static int Minutes(TKreuztabelleninfo* row, int column) {
        // The columns are separate members named d1, d2 and so on, so the cell is looked up by a
        // built name. Null and 0 are kept apart: -1 means no service at all, 0 a service without
        // minutes.
        auto* cell = static_cast<TBAInteger*>(row->MemberByName("d" + std::to_string(column)));
        return cell->IsNull() ? -1 : cell->GetAsInteger();
    }
    // The printed row of the entry for the detail.
    static TKreuztabelleninfo* PrintedRow(TUserEintrag* root, TKernObject* detail) {
        // Rows are found by their detail object, so the tests do not depend on the order in which
        // they were filled. The result is null when no row has that detail.
        TKernMultiLink* rows = root->OwnedKTInfoMember();
        for (int i = 0; i < rows->Count(); ++i) {
            auto* row = static_cast<TKreuztabelleninfo*>(rows->GetKernObject(i));
            if (row->DetailElementMember()->GetKernObject() == detail) return row;
        }
        return nullptr;
    }
    // The kind sits beside the minutes in t1, t2 and so on: 0 for an empty cell, 1 for open, 2 for
    // billed and 3 for both.
    static int Kind(TKreuztabelleninfo* row, int column) {
        return static_cast<TBAValueSet*>(row->MemberByName("t" + std::to_string(column)))->GetAsInteger();
    }

    SystemSpace space;
    TProjektbearbeiter* user = nullptr;
    TWaehrung* lead = nullptr;
    TProjektTyp* productive = nullptr;
};

// ------------------------------------------------------------- cross tables

TEST_F(Evaluations, TheGroupingsOfferedFollowTheParentsClass) {
    TProjekt* p = NewProjekt("P");
    TProjektPhase* phase = NewPhase(p, "A", 1);
    struct Case {
        TUserEintrag* parent;
        const char* captions;
    };
    // Each line of the captions is one grouping, and its position is the number that
    // groupingMember takes. Reordering the lines would change what the numbers in the other tests
    // mean.
    const Case cases[] = {
        {p, "Bearbeiter\nPhase, Bearbeiter\nBearbeiter, Phase\nBearbeiter, Tätigkeit\nTätigkeit_long"},
        {user,
         "Projekt\nProjekt, Phase\nProjekt, Phase, Subphase, Tätigkeit\nProjekt, Tätigkeit\nProjekt, Phase, "
         "Tätigkeit\nTätigkeit_long"},
        {phase, "Bearbeiter\nBearbeiter, Tätigkeit\nTätigkeit_long"}};
    for (const Case& c : cases)
        EXPECT_EQ(NewCrossTable(c.parent, 0, EncodeDate(2026, 3, 2), 0)->groupingCaptionsMember()->GetAsString(),
                  c.captions);
}

// The services lie on both sides of each range's edges, so a range that is one day or one month
// off changes a sum.
TEST_F(Evaluations, ColumnsAreDaysFromTheStartOrMonthsOfAYear) {
    TProjekt* p = NewProjekt("P");
    NewService(p, nullptr, EncodeDate(2026, 7, 3), 60);
    NewService(p, nullptr, EncodeDate(2027, 6, 30), 30);
    NewService(p, nullptr, EncodeDate(2027, 7, 1), 45);  // a year after: outside
    NewService(p, nullptr, EncodeDate(2026, 3, 15), 20);
    NewService(p, nullptr, EncodeDate(2026, 3, 31), 10);
    NewService(p, nullptr, EncodeDate(2026, 4, 1), 5);
    // The services are saved before any rows are read, an order the other tests keep as well.
    space.Save();

    // A year from 1 July 2026 has July as column 1 and June 2027 as column 12. The spring services
    // of 2026 lie before it, which leaves 60 + 30 = 90.
    std::vector<TKreuztabelleninfo*> year = Rows(NewCrossTable(user, 2, EncodeDate(2026, 7, 1), 0));
    ASSERT_EQ(year.size(), 1u);
    EXPECT_EQ(Minutes(year[0], 1), 60);
    EXPECT_EQ(Minutes(year[0], 12), 30);
    // August has no service, so its cell is null and not 0.
    EXPECT_EQ(Minutes(year[0], 2), -1);
    EXPECT_EQ(year[0]->dSumMember()->GetAsInteger(), 90);

    // A month from the 15th reaches to the month's end; the 15th is column 1.
    std::vector<TKreuztabelleninfo*> month = Rows(NewCrossTable(user, 1, EncodeDate(2026, 3, 15), 0));
    ASSERT_EQ(month.size(), 1u);
    EXPECT_EQ(Minutes(month[0], 1), 20);
    // 31 March is column 31 - 15 + 1 = 17. 1 April would be the next column but is past the
    // month's end, so the sum stays at 20 + 10.
    EXPECT_EQ(Minutes(month[0], 17), 10);
    EXPECT_EQ(month[0]->dSumMember()->GetAsInteger(), 30);
    EXPECT_EQ(month[0]->detail1Member()->GetKernObject(), p);
    EXPECT_TRUE(month[0]->showDetail1Member()->GetAsBoolean());
}

// One employee and one project give a single row, so each day shows one mix of open and billed
// services in its own column.
TEST_F(Evaluations, ACellTellsWhetherItsMinutesAreOpenBilledOrBoth) {
    TProjekt* p = NewProjekt("P");
    const TDateTime monday = EncodeDate(2026, 3, 2);
    NewService(p, nullptr, monday, 60);
    // This falls on the same day as the open service before it, so both go into one cell: 60 + 30
    // = 90.
    NewBilledService(p, monday, 30);
    NewService(p, nullptr, monday + 1, 15);
    NewBilledService(p, monday + 2, 45);
    // A service of no minutes still fills its cell: column 4 reads 0 with kind 3, while the
    // untouched column 5 is null with kind 0.
    NewService(p, nullptr, monday + 3, 0);
    space.Save();
    std::vector<TKreuztabelleninfo*> rows = Rows(NewCrossTable(user, 0, monday, 0));
    ASSERT_EQ(rows.size(), 1u);
    struct Case {
        int column, minutes, kind;
    };
    for (const Case& c : {Case{1, 90, 3}, Case{2, 15, 1}, Case{3, 45, 2}, Case{4, 0, 3}, Case{5, -1, 0}}) {
        EXPECT_EQ(Minutes(rows[0], c.column), c.minutes) << c.column;
        EXPECT_EQ(Kind(rows[0], c.column), c.kind) << c.column;
    }
}

TEST_F(Evaluations, WithoutHolidaysTheOtherActivitiesOfADayAddUpInTheirCell) {
    TProjekt* p = NewProjekt("P");
    TTaetigkeit* holiday = NewActivity("FERIEN");
    TTaetigkeit* design = NewActivity("DESIGN");
    TTaetigkeit* build = NewActivity("BUILD");
    space.Save();
    // The setting tells the tables which activity is the holiday; the activity is saved before the
    // setting refers to it.
    space.Setting<TObjectProperty>("Ferientaetigkeit")->SetObject(holiday);
    const TDateTime monday = EncodeDate(2026, 3, 2);
    NewService(p, nullptr, monday, 60, design);
    NewService(p, nullptr, monday, 30, build);
    NewService(p, nullptr, monday, 480, holiday);
    space.Save();

    TKreuztabellenContainer* table = NewCrossTable(user, 0, monday, 0);
    table->excludeFerienMember()->SetAsBoolean(true);
    std::vector<TKreuztabelleninfo*> rows = Rows(table);
    ASSERT_EQ(rows.size(), 1u);
    // Design and build share the day and the row, so their minutes must be added, 60 + 30 = 90,
    // and not overwrite each other. The 480 of the holiday are missing.
    EXPECT_EQ(Minutes(rows[0], 1), 90);
    // The rows are by project alone, so no activity may show up as a second detail even though the
    // services have different ones.
    EXPECT_EQ(rows[0]->detail2Member()->GetKernObject(), nullptr);

    table->excludeFerienMember()->SetAsBoolean(false);
    // The rows are fetched again after the switch, and the holiday now counts: 90 + 480 = 570.
    rows = Rows(table);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(Minutes(rows[0], 1), 570);
}

TEST_F(Evaluations, ANewPhaseOfTheSameProjectStartsARowThatRepeatsTheProject) {
    TProjekt* p = NewProjekt("P");
    // The second phase is made first and also gets the first service, so the expected row order
    // cannot come from the order of creation.
    TProjektPhase* second = NewPhase(p, "B", 2);
    TProjektPhase* first = NewPhase(p, "A", 1);
    const TDateTime monday = EncodeDate(2026, 3, 2);
    NewService(p, second, monday, 20);
    NewService(p, first, monday, 10);
    NewService(p, first, monday + 1, 15);
    space.Save();
    TKreuztabellenContainer* table = NewCrossTable(user, 0, monday, 1);
    std::vector<TKreuztabelleninfo*> rows = Rows(table);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->detail2Member()->GetKernObject(), first);
    EXPECT_EQ(Minutes(rows[0], 1), 10);
    EXPECT_EQ(Minutes(rows[0], 2), 15);
    EXPECT_TRUE(rows[0]->showDetail1Member()->GetAsBoolean());
    EXPECT_EQ(rows[1]->detail2Member()->GetKernObject(), second);
    // The second row belongs to the same project but does not show it again; only its phase is
    // new.
    EXPECT_FALSE(rows[1]->showDetail1Member()->GetAsBoolean());
    EXPECT_TRUE(rows[1]->showDetail2Member()->GetAsBoolean());

    // A change of the grouping builds the rows anew and frees the old ones.
    table->groupingMember()->SetAsInteger(0);
    EXPECT_EQ(Rows(table).size(), 1u);
    // By project alone both phases fall into one Monday cell, 20 + 10 = 30. The 15 minutes belong
    // to Tuesday.
    EXPECT_EQ(Minutes(Rows(table)[0], 1), 30);
}

TEST_F(Evaluations, AnEmployeesRowsAreReadByHimHisTeamLeaderAndSupervisors) {
    TProjektbearbeiter* other = NewEmployee("Bert");
    TProjekt* p = NewProjekt("P");
    NewService(p, nullptr, EncodeDate(2026, 3, 2), 60, nullptr, other);
    space.Save();
    // The table is read while every object right is still granted; the loop then checks rights on
    // this one existing row.
    TKreuztabelleninfo* row = Rows(NewCrossTable(other, 0, EncodeDate(2026, 3, 2), 0)).at(0);
    struct Case {
        std::vector<int> kinds;
        bool reads;
    };
    // The user is not the employee whose row this is, so with no kinds he is refused. Each of the
    // three kinds is enough by itself to let him read.
    for (const Case& c : {Case{{}, false}, Case{{kRightSupervisor}, true}, Case{{kRightTrackingController}, true},
                          Case{{kRightAdmin}, true}}) {
        // With true the row's own default decides. Otherwise every object right would be granted
        // and the first case could not fail.
        Grant(c.kinds, true);
        EXPECT_EQ(row->CheckRight(space.Session(), kRightRead, "d1"), c.reads) << c.kinds.size();
        // Writing stays refused in all four cases, even to those who may read.
        EXPECT_FALSE(row->CheckRight(space.Session(), kRightWrite, "d1"));
    }
    Grant({}, true);
    // With no named kinds left, only being the employee of the row can grant the reading.
    space.Session()->SetLoginObject(other);
    EXPECT_TRUE(row->CheckRight(space.Session(), kRightRead, "d1"));
}

// -------------------------------------------------------- the printed table

TEST_F(Evaluations, ThePrintedTableHasARowPerProjectWithItsDaysKinds) {
    TProjekt* p = NewProjekt("P");
    TProjekt* q = NewProjekt("Q");
    TTaetigkeit* holiday = NewActivity("FERIEN");
    space.Save();
    space.Setting<TObjectProperty>("Ferientaetigkeit")->SetObject(holiday);
    const TDateTime monday = EncodeDate(2026, 3, 2);
    NewService(p, nullptr, monday, 60);
    NewBilledService(p, monday, 30);
    NewService(q, nullptr, monday + 6, 20);
    NewService(q, nullptr, monday + 7, 40);          // the next week
    NewService(q, nullptr, monday + 2, 480, holiday);  // left out
    space.Save();

    // The printed rows hang on the entry itself, not on a container, so they are read from the
    // user's own link after the fill.
    FillKreuztabelle(user, 0, nullptr, true, false, monday);
    ASSERT_EQ(user->OwnedKTInfoMember()->Count(), 2);
    TKreuztabelleninfo* first = PrintedRow(user, p);
    TKreuztabelleninfo* second = PrintedRow(user, q);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(Minutes(first, 1), 90);
    EXPECT_EQ(Kind(first, 1), 3);
    // The sixth day after Monday is column 7, the last of the week; the service one day later must
    // not appear.
    EXPECT_EQ(Minutes(second, 7), 20);
    EXPECT_EQ(Kind(second, 7), 1);
    // Q has 480 minutes on this Wednesday, but they are holiday, so the cell is null.
    EXPECT_EQ(Minutes(second, 3), -1);

    // Filled again, the rows of before go; a project counts its employees.
    FillKreuztabelle(user, 0, nullptr, true, false, monday);
    EXPECT_EQ(user->OwnedKTInfoMember()->Count(), 2);
    FillKreuztabelle(p, 0, nullptr, false, false, monday);
    ASSERT_EQ(p->OwnedKTInfoMember()->Count(), 1);
    // For a project the details are employees. Anna's open 60 and billed 30 on Monday make 90, as
    // in her own table.
    EXPECT_EQ(Minutes(PrintedRow(p, user), 1), 90);
}

TEST_F(Evaluations, APrintedPhaseCountsItsSubPhasesAndAYearCountsByMonth) {
    TProjekt* p = NewProjekt("P");
    TProjektPhase* phase = NewPhase(p, "A", 1);
    auto* sub = space.New<TProjektPhase>("ProjektPhase");
    // The sub-phase is tied to the phase only through its parent, so its minutes reach the row
    // only if the hierarchy is followed.
    sub->SetParentPhaseObject(phase);
    NewService(p, phase, EncodeDate(2026, 2, 10), 30);
    NewService(p, sub, EncodeDate(2026, 2, 11), 45);
    NewService(p, sub, EncodeDate(2026, 5, 1), 15);
    space.Save();
    FillKreuztabelle(phase, 2, nullptr, false, false, EncodeDate(2026, 1, 1));
    ASSERT_EQ(phase->OwnedKTInfoMember()->Count(), 1);
    auto* row = static_cast<TKreuztabelleninfo*>(phase->OwnedKTInfoMember()->GetKernObject(0));
    // The year starts in January, so February is column 2 with 30 of the phase and 45 of its
    // sub-phase. May is column 5.
    EXPECT_EQ(Minutes(row, 2), 75);
    EXPECT_EQ(Minutes(row, 5), 15);

    // A month from 1 February fills at most its 28 days.
    FillKreuztabelle(phase, 1, nullptr, false, false, EncodeDate(2026, 2, 1));
    // Filling again replaces the rows, so the pointer from the yearly table must not be used any
    // more.
    row = static_cast<TKreuztabelleninfo*>(phase->OwnedKTInfoMember()->GetKernObject(0));
    EXPECT_EQ(Minutes(row, 10), 30);
    EXPECT_EQ(Minutes(row, 11), 45);
    // Only the two February services count, 30 + 45; the 15 of May are outside the month.
    EXPECT_EQ(row->dSumMember()->GetAsInteger(), 75);
}

// ---------------------------------------------------------------- turnover

class Turnover : public Evaluations {
protected:
    // The base fixture is built first, so the user and the productive type exist here. Every test
    // starts with a flat-rate phase that has a budget of 1000 for the user, of which 600 were used
    // in 2025, leaving 400.
    Turnover() {
        projekt = NewProjekt("P", productive);
        flat = NewPhase(projekt, "F", 1);
        flat->PauschalMember()->SetAsBoolean(true);
        budget = space.New<TBearbeiterPhaseLink>("BearbeiterPhaseLink");
        budget->SetBearbeiterObject(user);
        budget->SetPhaseObject(flat);
        budget->xPlanWertExtMember()->SetAsCurrency(Money(1000));
        NewService(projekt, flat, EncodeDate(2025, 6, 1), 600);  // the years before
    }
    // The summary record of the user for May 2026.
    TReportDetail* May() {
        space.Save();
        evaluation = space.New<TUmsatzauswertung>("Umsatzauswertung");
        evaluation->RootObjectMember()->SetKernObject(user);
        evaluation->JahrMember()->SetAsInteger(2026);
        evaluation->MonatMember()->SetAsInteger(5);
        TKernObjectList* details = evaluation->DetailsMember();
        // This is EXPECT and not ASSERT because GoogleTest's ASSERT macros only work in functions
        // returning void. A wrong count therefore yields null, and callers assert the result
        // before using it.
        EXPECT_EQ(details->Count(), 1);
        return details->Count() == 1 ? static_cast<TReportDetail*>(details->GetKernObject(0)) : nullptr;
    }
    // The index is not checked here, so callers first assert the number of records.
    static TReportDetail* Record(TReportDetail* summary, int i) {
        return static_cast<TReportDetail*>(summary->subdetailsMember()->GetKernObject(i));
    }

    TProjekt* projekt = nullptr;
    TProjektPhase* flat = nullptr;
    TBearbeiterPhaseLink* budget = nullptr;
    TUmsatzauswertung* evaluation = nullptr;
};

// February's 500 meet a rest of 1000 - 600 = 400 and are cut to 400. Nothing is left for the 200
// of May.
TEST_F(Turnover, AnOpenFlatRatePhaseCreditsNoMoreThanTheBudgetLeft) {
    NewService(projekt, flat, EncodeDate(2026, 2, 1), 500);
    NewService(projekt, flat, EncodeDate(2026, 5, 10), 200);
    TReportDetail* summary = May();
    ASSERT_TRUE(summary);
    // 400 of the budget were left for the year; the month gets nothing and
    // its record goes, the 400 staying in the carry-over.
    EXPECT_EQ(summary->subdetailsMember()->Count(), 0);
    EXPECT_EQ(summary->curr1Member()->GetAsCurrency(), Money(400));
    EXPECT_EQ(summary->curr2Member()->GetAsCurrency(), Money(0));
    EXPECT_EQ(summary->curr3Member()->GetAsCurrency(), Money(400));
}

// Closing pays out what the budget still holds: 1000 - 600 - 100 = 300 go to May, although no
// service was done in that month.
TEST_F(Turnover, APhaseClosedInTheMonthCreditsTheRestOfItsBudget) {
    flat->AbgeschlossenMember()->SetAsBoolean(true);
    flat->AbschlussDatumMember()->SetAsDate(EncodeDate(2026, 5, 20));
    NewService(projekt, flat, EncodeDate(2026, 3, 1), 100);
    TReportDetail* summary = May();
    ASSERT_TRUE(summary);
    ASSERT_EQ(summary->subdetailsMember()->Count(), 1);
    TReportDetail* r = Record(summary, 0);
    EXPECT_EQ(r->string1Member()->GetAsString(), "*");
    EXPECT_EQ(r->curr1Member()->GetAsCurrency(), Money(100));
    EXPECT_EQ(r->curr2Member()->GetAsCurrency(), Money(300));
    // March's 100 and May's 300 together use up exactly the 400 that were left for the year.
    EXPECT_EQ(summary->curr3Member()->GetAsCurrency(), Money(400));
}

// Project Q has no flat-rate phase, so its services count at full value, without a budget to limit
// them.
TEST_F(Turnover, ProductiveServicesOfTheYearCountAndExpensesBelowCostLose) {
    TProjekt* other = NewProjekt("Q", productive);
    auto* unproductive = space.New<TProjektTyp>("ProjektTyp");
    unproductive->ProduktivMember()->SetAsBoolean(false);
    TProjekt* internal = NewProjekt("I", unproductive);
    NewService(other, nullptr, EncodeDate(2026, 5, 4), 90);
    NewService(other, nullptr, EncodeDate(2026, 1, 5), 30);
    NewService(other, nullptr, EncodeDate(2025, 12, 31), 1000);  // the year before
    NewService(internal, nullptr, EncodeDate(2026, 5, 4), 500);   // not productive
    // One expense is billed 20 below its cost of 100 and the other 20 above it. Only the loss
    // counts, so the record shows -20 and the two do not cancel out to 0.
    for (int ext : {80, 120}) {
        auto* e = space.New<TVerrechneteSpesen>("VerrechneteSpesen");
        SetReference(e, "Bearbeiter", user);
        SetReference(e, "Projekt", other);
        e->DatumMember()->SetAsDate(EncodeDate(2026, 5, 6));
        e->verrWertExtMember()->SetAsCurrency(Money(ext));
        e->xWertKostenMember()->SetAsCurrency(Money(100));
    }
    TReportDetail* summary = May();
    ASSERT_TRUE(summary);
    // Only Q has a record: the internal project is not productive, and the flat-rate phase of P
    // has no service in 2026.
    ASSERT_EQ(summary->subdetailsMember()->Count(), 1);
    TReportDetail* r = Record(summary, 0);
    EXPECT_EQ(r->obj2Member()->GetKernObject(), other);
    EXPECT_EQ(r->curr1Member()->GetAsCurrency(), Money(30));
    EXPECT_EQ(r->curr2Member()->GetAsCurrency(), Money(90));
    EXPECT_EQ(r->curr4Member()->GetAsCurrency(), Money(-20));
    // Q's 30 before the month; 90 - 20 in it.
    EXPECT_EQ(summary->curr1Member()->GetAsCurrency(), Money(30));
    EXPECT_EQ(summary->curr2Member()->GetAsCurrency(), Money(70));
}

TEST_F(Turnover, AFlatRatePhaseWithoutABudgetOfTheEmployeeCreditsNothing) {
    // The budget goes before May() saves and evaluates. The 200 of May then have nothing to be
    // credited against, so neither a record nor an amount remains.
    budget->Delete();
    NewService(projekt, flat, EncodeDate(2026, 5, 10), 200);
    TReportDetail* summary = May();
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->subdetailsMember()->Count(), 0);
    EXPECT_EQ(summary->curr3Member()->GetAsCurrency(), Money(0));
}

}  // namespace
}  // namespace kalmor::test
