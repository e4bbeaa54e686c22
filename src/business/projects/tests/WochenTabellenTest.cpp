// The weekly entry tables (services with the holiday row, presence times):
// their week, rows and cells, and what typing into a cell creates, changes,
// deletes and saves, on an embedded database with the clock pinned.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "business/BusinessClasses.h"
#include "business/core/UpdateDbTracker.h"
#include "business/projects/tests/ProjectsFixture.h"
#include "business/tests/FailingSave.h"
#include "business/users/RightKinds.h"
#include "foundation/xonErrors.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "testing/base/Messages.h"

namespace kalmor::test {
namespace {

// Monday, 2 March 2026, the week shown; the clock stands on its Wednesday.
TDateTime Monday() { return EncodeDate(2026, 3, 2); }

// Day 0 is Monday and 6 is Sunday, so Minutes(2) is the cell of Wednesday, 4 March. The text has
// the form the rows parse: column, type cast, attribute. The column leistT is the total of the
// week.
std::string Minutes(int day) { return "leist" + std::to_string(day) + "->oclAsType(Leistung).minutenInt"; }
const char* kTotal = "leistT->oclAsType(Leistung).minutenInt";

// The login's week is set up with two active projects and no services. The usual path of a test is
// to create services, save them, open a table, and then read or type into cells of its rows
// through expressions. Saving comes before opening because the table shows what is stored.
class WochenTabellen : public ProjectsFixture {
protected:
    WochenTabellen() {
        TKernOcl::RegisterAsSystemEvaluator();
        // A new table takes its week from the clock, so the clock has to be pinned before one is
        // created; the tests would otherwise depend on the day they run.
        PinClock(Monday() + 2 + EncodeTime(10, 0, 0, 0));
        // The entry date lies years before all the days the tests use, including those before the
        // shown week.
        user->EintrittPerMember()->SetAsDate(EncodeDate(2020, 1, 1));
        p = Projekt("P");
        r = Projekt("R");
    }
    TProjekt* Projekt(const std::string& code) {
        TProjekt* projekt = NewProjekt(code);
        // Cells of an inactive project cannot be edited, as a test below shows, so a project is
        // active unless the test switches that off.
        projekt->AktivMember()->SetAsBoolean(true);
        return projekt;
    }
    // The service is not saved here. Callers save when the table is to show it, and one test
    // leaves a service unsaved on purpose.
    TOffeneLeistung* Service(TProjekt* projekt, TDateTime day, int minutes, TProjektPhase* phase = nullptr) {
        TOffeneLeistung* s = NewService(projekt, phase);
        s->DatumMember()->SetAsDate(day);
        s->MinutenIntMember()->SetAsInteger(minutes);
        return s;
    }
    TTaetigkeit* Activity(const std::string& code) {
        auto* a = space.New<TTaetigkeit>("Taetigkeit");
        a->CodeMember()->SetAsString(code);
        a->aktivMember()->SetAsBoolean(true);
        return a;
    }
    TWochenLeistContainer* Table() {
        // No date is set, so the table stands on the week of the pinned clock. The parent decides
        // whose services it shows.
        auto* c = space.New<TWochenLeistContainer>("WochenLeistContainer");
        c->ParentEintragMember()->SetKernObject(user);
        return c;
    }
    // The result is a snapshot of the current rows. After a change of date or grouping it has to
    // be fetched again, as the table may then have other rows.
    static std::vector<TTabellenZeile*> Rows(TTabellenContainer* c) {
        std::vector<TTabellenZeile*> rows;
        TKernObjectList* list = c->zeilenMember();
        for (int i = 0; i < list->Count(); ++i) rows.push_back(static_cast<TTabellenZeile*>(list->GetKernObject(i)));
        return rows;
    }
    static std::vector<std::string> Codes(TTabellenContainer* c) {
        std::vector<std::string> codes;
        for (TTabellenZeile* row : Rows(c)) {
            // The holiday row is tested first because the next branch casts to TWochenLeistZeile
            // without a check. A row without a project gives a dash. Rows of a presence table must
            // not be passed in.
            if (dynamic_cast<TWochenFerienZeile*>(row)) codes.push_back("holiday");
            else if (auto* projekt = dynamic_cast<TProjekt*>(static_cast<TWochenLeistZeile*>(row)->projektMember()->GetKernObject()))
                codes.push_back(projekt->CodeMember()->GetAsString());
            else codes.push_back("-");
        }
        return codes;
    }
    // The text a cell shows, "null" for an empty one.
    static std::string Cell(TTabellenZeile* row, const std::string& expression) {
        TKernIndirectElement value;
        row->SumWithExpression(expression, &value);
        // A result that is no attribute reads as (none), which keeps a failed evaluation apart
        // from a cell that is merely empty.
        auto* attribute = dynamic_cast<TKernAttribute*>(value.GetValue());
        if (!attribute) return "(none)";
        return attribute->IsNull() ? "null" : attribute->GetAsVariant().AsString();
    }
    // A new row the user added, on the project (and phase).
    static TWochenLeistZeile* NewRow(TTabellenContainer* c, TProjekt* projekt, TProjektPhase* phase = nullptr) {
        // The project may be null, which gives an incomplete row. Nothing is stored by adding a
        // row; a service comes into being when a cell is typed into.
        auto* row = static_cast<TWochenLeistZeile*>(c->CreateZeile(nullptr));
        row->projektMember()->SetKernObject(projekt);
        if (phase) row->phaseMember()->SetKernObject(phase);
        return row;
    }
    // This counts in the database and not in memory, so it tells whether an edit was really saved
    // or deleted there.
    int StoredServices() const { return space.Scalar("select count(*) from offeneleistung").AsInteger(); }

    TProjekt* p = nullptr;
    TProjekt* r = nullptr;
};

TEST_F(WochenTabellen, TheTableShowsTheWeekOfItsMonday) {
    TWochenLeistContainer* c = Table();
    EXPECT_EQ(c->DatumMember()->GetAsDateTime(), Monday());
    struct Case {
        TDateTime set, monday;
    };
    for (const Case& k : std::vector<Case>{{Monday() + 9, Monday() + 7},    // a Wednesday
                                           {Monday() + 13, Monday() + 7},   // a Sunday
                                           {Monday() + 6, Monday()},        // the Sunday of this week
                                           {Monday() - 7, Monday() - 7}}) {  // a Monday
        // Any date is moved back to the Monday of its week. For example 11 March and Sunday, 15
        // March both give 9 March, so Sunday counts as the last day of a week.
        c->DatumMember()->SetAsDate(k.set);
        EXPECT_EQ(c->DatumMember()->GetAsDateTime(), k.monday) << k.set - Monday();
    }
}

TEST_F(WochenTabellen, ServicesOfTheTwoWeeksBeforeKeepTheirRowsWithEmptyCells) {
    Service(p, Monday() - 6, 30);   // the Tuesday before
    TProjekt* s = Projekt("S");
    // This is 16 February, the first day that still counts; the service of Q on the day before
    // marks the other side of the limit.
    Service(s, Monday() - 14, 20);  // two weeks back
    TProjekt* q = Projekt("Q");
    Service(q, Monday() - 15, 10);  // a day too early
    Service(r, Monday() + 2, 60);
    space.Save();
    TWochenLeistContainer* c = Table();
    // The rows are ordered by project code, not by date or creation. P and S have rows although
    // nothing of theirs falls into the week, so that the user can go on with them; Q has none.
    EXPECT_EQ(Codes(c), (std::vector<std::string>{"P", "R", "S"}));
    TTabellenZeile* rowP = Rows(c)[0];
    for (int day = 0; day < 7; ++day) EXPECT_EQ(Cell(rowP, Minutes(day)), "null") << day;
    // An empty day shows null, but the total of an empty row shows 0.
    EXPECT_EQ(Cell(rowP, kTotal), "0");
    EXPECT_EQ(Cell(Rows(c)[1], Minutes(2)), "60");
    EXPECT_EQ(Cell(Rows(c)[1], kTotal), "60");

    // Two weeks later the services of P and S are out of the window.
    c->DatumMember()->SetAsDate(Monday() + 14);
    // The shown week now starts on 16 March and its two weeks before on 2 March, so R's service of
    // 4 March still keeps a row.
    EXPECT_EQ(Codes(c), (std::vector<std::string>{"R"}));
}

TEST_F(WochenTabellen, TwoServicesOnADayShowTheirSumAndTheCellCannotBeEdited) {
    TOffeneLeistung* a = Service(p, Monday() + 2, 30);
    TOffeneLeistung* b = Service(p, Monday() + 2, 45);
    TOffeneLeistung* single = Service(p, Monday() + 3, 15);
    space.Save();
    TWochenLeistContainer* c = Table();
    ASSERT_EQ(Rows(c).size(), 1u);
    auto* row = static_cast<TWochenLeistZeile*>(Rows(c)[0]);
    // The cell adds 30 and 45; the total adds the 15 of the next day to make 90.
    EXPECT_EQ(Cell(row, Minutes(2)), "75");
    EXPECT_EQ(Cell(row, kTotal), "90");
    // The link of a day holds a service if there is exactly one. With two it is null, as a typed
    // value could not be assigned to either of them, and the cell is refused.
    EXPECT_EQ(row->leist2Member()->GetKernObject(), nullptr);
    EXPECT_EQ(row->leist3Member()->GetKernObject(), single);
    EXPECT_FALSE(row->MayModifyWithExpression(Minutes(2)));
    EXPECT_TRUE(row->MayModifyWithExpression(Minutes(3)));
    // Summed over the services: a number adds, a text comes from the last.
    EXPECT_EQ(Cell(row, "leist2->oclAsType(OffeneLeistung).minutenInt"), "75");
    // The setter checks the right itself, so a caller that has not asked MayModifyWithExpression
    // is refused as well, and both services keep their minutes.
    EXPECT_EQ(MessageOf<ExonMemberRightError>([&] { row->SetWithExpression(Minutes(2), "10"); }),
              "Ungenügende Berechtigung für TWochenLeistZeile.leist2->oclAsType(Leistung).minutenInt.");
    EXPECT_EQ(a->MinutenIntMember()->GetAsInteger(), 30);
    EXPECT_EQ(b->MinutenIntMember()->GetAsInteger(), 45);

    // The single service of a day takes the value and is saved.
    row->SetWithExpression(Minutes(3), "50");
    EXPECT_EQ(single->MinutenIntMember()->GetAsInteger(), 50);
    // Nothing is left unsaved: the edit stores the service itself, without a Save from the test.
    // The total becomes 75 + 50 = 125.
    EXPECT_TRUE(space.System()->GetDirtyObjects().empty());
    EXPECT_EQ(Cell(row, kTotal), "125");
}

TEST_F(WochenTabellen, TypingIntoAnEmptyCellOfACompleteRowCreatesAServiceAndClearingItDeletesIt) {
    space.Save();
    TWochenLeistContainer* c = Table();
    EXPECT_TRUE(Rows(c).empty());
    // A row without a project is allowed to exist but takes no input. Setting the project later,
    // on the same row, makes its cells editable.
    TWochenLeistZeile* row = NewRow(c, nullptr);
    EXPECT_EQ(Rows(c), (std::vector<TTabellenZeile*>{row}));
    EXPECT_FALSE(row->MayModifyWithExpression(Minutes(3)));  // no project yet
    row->projektMember()->SetKernObject(p);
    ASSERT_TRUE(row->MayModifyWithExpression(Minutes(3)));

    // The new service is put together from three places: the project from the row, the employee
    // from the table's parent and the date from the column, here Monday plus 3, 5 March. It is
    // stored at once.
    row->SetWithExpression(Minutes(3), "90");
    EXPECT_EQ(StoredServices(), 1);
    EXPECT_TRUE(space.System()->GetDirtyObjects().empty());
    auto* service = dynamic_cast<TOffeneLeistung*>(row->leist3Member()->GetKernObject());
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->DatumMember()->GetAsDateTime(), Monday() + 3);
    EXPECT_EQ(service->GetProjekt(), p);
    EXPECT_EQ(service->GetBearbeiter(), user);
    EXPECT_EQ(service->MinutenIntMember()->GetAsInteger(), 90);
    EXPECT_EQ(Cell(row, Minutes(3)), "90");
    // The table keeps the same row object after the save, so a pointer held by the caller, as in
    // this test, stays valid.
    EXPECT_EQ(Rows(c), (std::vector<TTabellenZeile*>{row}));
    // Once it holds minutes the row's project is fixed.
    EXPECT_FALSE(row->CheckRight(space.Session(), kRightWrite, "projekt"));

    // An empty text takes the whole service away, in the database as well, and does not leave one
    // with 0 minutes. The cell and its link are empty again.
    row->SetWithExpression(Minutes(3), "");
    EXPECT_EQ(StoredServices(), 0);
    EXPECT_EQ(Cell(row, Minutes(3)), "null");
    EXPECT_EQ(row->leist3Member()->GetKernObject(), nullptr);
}

TEST_F(WochenTabellen, AValueThatCannotBeSetLeavesNoServiceBehind) {
    space.Save();
    TWochenLeistContainer* c = Table();
    TWochenLeistZeile* row = NewRow(c, p);
    // The text is no number. The edit has to fail and also undo what it began, which the next
    // lines check in the database, in the employee's list, in the cell and among the unsaved
    // objects.
    EXPECT_NE(MessageOf<Exception>([&] { row->SetWithExpression(Minutes(1), "viel"); }), "(no error)");
    EXPECT_EQ(StoredServices(), 0);
    EXPECT_EQ(user->OffeneLeistungenMember()->Count(), 0);
    EXPECT_EQ(Cell(row, Minutes(1)), "null");
    EXPECT_TRUE(space.System()->GetDirtyObjects().empty());
}

TEST_F(WochenTabellen, AFailingSaveDoesNotFailTheTableButTheEditThatNeedsIt) {
    Service(p, Monday(), 30);
    space.Save();
    InterfacePtr<IUpdateDbListener> failing(new FailingSave);
    // The listener is added after the first save and before the next service, so P's service is
    // stored while R's can only stay in memory.
    GetUpdateDbTracker().AddListener(failing);
    TOffeneLeistung* unsaved = Service(r, Monday() + 1, 20);
    // The table shows the stored services; the unsaved one stays as it is.
    TWochenLeistContainer* c = Table();
    // Opening the table survives the failing save. R has no row because its service is not in the
    // database.
    EXPECT_EQ(Codes(c), (std::vector<std::string>{"P"}));
    const auto& dirty = space.System()->GetDirtyObjects();
    EXPECT_NE(std::find(dirty.begin(), dirty.end(), unsaved), dirty.end());
    // An edit hears of the failing save and leaves no new service.
    TTabellenZeile* row = Rows(c)[0];
    EXPECT_EQ(MessageOf<std::exception>([&] { row->SetWithExpression(Minutes(4), "15"); }), "the database is gone");
    // The two are P's stored service and R's unsaved one; a third would be the service begun for
    // the refused 15 minutes.
    EXPECT_EQ(user->OffeneLeistungenMember()->Count(), 2);
    // The listener has to come off before the save below, which would fail with it. That save then
    // stores R's service, and the count of 2 shows that the abandoned edit does not come back.
    GetUpdateDbTracker().RemoveListener(failing.get());
    space.Save();
    EXPECT_EQ(StoredServices(), 2);
    EXPECT_EQ(Cell(row, Minutes(4)), "null");
}

TEST_F(WochenTabellen, CellExpressionsOfTheWrongFormAndTheTotalColumnAreRefused) {
    TWochenLeistContainer* c = Table();
    TWochenLeistZeile* row = NewRow(c, p);
    // Among the wrong forms are one without the type cast, one with a type that is no service, and
    // one without a day column. All of them raise the same parse error, even when merely asking
    // whether the cell may be changed.
    for (const char* wrong : {"leist2.minutenInt", "leist2->oclAsType(Spesen).minutenInt", "minutenInt", ""})
        EXPECT_EQ(MessageOf<Exception>([&] { row->MayModifyWithExpression(wrong); }),
                  "TTabellenZeile.ParseExpression: parse error, expression not supported.")
            << wrong;
    // The total can be parsed, so it fails with a message of its own. Asking for the right gives a
    // plain false and no exception.
    EXPECT_EQ(MessageOf<Exception>([&] { row->SetWithExpression(kTotal, "10"); }),
              "TTabellenZeile.SetWithExpression: not allowed for total-expression.");
    EXPECT_FALSE(row->MayModifyWithExpression(kTotal));
    // Any case and either navigation.
    EXPECT_TRUE(row->MayModifyWithExpression("LEIST4.oclAsType(VerrechneteLeistung)->MinutenInt"));

    // The presence rows have their own columns. One of the service table is a parse error there,
    // and the message names the presence row's class.
    auto* presence = space.New<TWochenPraesenzContainer>("WochenPraesenzContainer");
    TTabellenZeile* times = presence->CreateZeile(nullptr);
    EXPECT_EQ(MessageOf<Exception>([&] { times->SetWithExpression(Minutes(1), "08:00"); }),
              "TWochenPraesenzZeile.ParseExpression: parse error, expression not supported.");
}

TEST_F(WochenTabellen, AScriptCannotWriteACellTheTableRefuses) {
    TProjekt* inactive = Projekt("X");
    inactive->AktivMember()->SetAsBoolean(false);
    // The lock date is Tuesday, 3 March. Day 1 is that very day and is refused, while day 2 is
    // accepted at the end of the test.
    space.Setting<TDateTimeProperty>("Sperrdatum")->PropertyValueMember()->SetAsDateTime(Monday() + 1);
    space.Save();
    TWochenLeistContainer* c = Table();
    TWochenLeistZeile* locked = NewRow(c, p);
    struct Case {
        const char* what;
        TWochenLeistZeile* row;
        int day;
    };
    // The inactive project is tried on day 4, well after the lock date, so that its refusal can
    // come from the project alone. Its row is null here and is created when the loop reaches the
    // case.
    for (const Case& k : std::vector<Case>{{"the lock date", locked, 1}, {"an inactive project", nullptr, 4}}) {
        TWochenLeistZeile* row = k.row ? k.row : NewRow(c, inactive);
        EXPECT_FALSE(row->MayModifyWithExpression(Minutes(k.day))) << k.what;
        EXPECT_EQ(MessageOf<ExonMemberRightError>([&] { row->SetWithExpression(Minutes(k.day), "60"); }),
                  "Ungenügende Berechtigung für TWochenLeistZeile." + Minutes(k.day) + ".")
            << k.what;
        // A refused edit must leave nothing in the database, in either case.
        EXPECT_EQ(StoredServices(), 0) << k.what;
    }
    // After the lock date the row may be written.
    locked = NewRow(c, p);
    locked->SetWithExpression(Minutes(2), "60");
    EXPECT_EQ(StoredServices(), 1);
}

TEST_F(WochenTabellen, RowsOfTheSameProjectAndPhaseAreIncompleteUnlessTheirActivitiesSetThemApart) {
    // With this phase the project counts as one with phases, so a row that names the project alone
    // is no longer complete.
    TProjektPhase* phase = NewPhase(p, nullptr, "A");
    phase->xAktivMember()->SetAsBoolean(true);
    TTaetigkeit* planen = Activity("PLAN");
    TTaetigkeit* bauen = Activity("BAU");
    space.Save();  // activities that no project type links are read from the database
    TOffeneLeistung* s = Service(p, Monday(), 30, phase);
    s->SettypObject(planen);
    space.Save();
    TWochenLeistContainer* c = Table();
    ASSERT_EQ(Rows(c).size(), 1u);
    TTabellenZeile* existing = Rows(c)[0];
    EXPECT_TRUE(existing->MayModifyWithExpression(Minutes(0)));
    // A project with phases needs the phase.
    TWochenLeistZeile* added = NewRow(c, p);
    EXPECT_FALSE(added->MayModifyWithExpression(Minutes(1)));
    added->phaseMember()->SetKernObject(phase);
    EXPECT_FALSE(added->MayModifyWithExpression(Minutes(1)));
    // As soon as the new row has the same project and phase, both rows are blocked, including the
    // one that could be edited before: a typed value would have two possible rows.
    EXPECT_FALSE(existing->MayModifyWithExpression(Minutes(0)));

    // Grouping by activity makes the activity part of what tells rows apart. The rows are fetched
    // and added anew after the switch, and PLAN and BAU then let the two stand side by side.
    c->GroupByTypMember()->SetAsBoolean(true);
    TTabellenZeile* grouped = Rows(c)[0];
    auto* other = NewRow(c, p, phase);
    other->typMember()->SetKernObject(bauen);
    EXPECT_TRUE(grouped->MayModifyWithExpression(Minutes(0)));
    EXPECT_TRUE(other->AssociationsComplete());
}

TEST_F(WochenTabellen, AWeekWithHolidayMinutesHasOneHolidayRowBehindTheServiceRows) {
    auto* record = space.New<TBearbeiterVorgabe>("BearbeiterVorgabe");
    record->SetbearbeiterObject(user);
    // The record applies from 1 January, before the shown week, so the absence falls on a working
    // day of 480 minutes.
    record->datumMember()->SetAsDate(EncodeDate(2026, 1, 1));
    record->WTageMember()->SetAsString("480,480,480,480,480,0,0");
    auto* type = space.New<TAbwesenheitsTyp>("AbwesenheitsTyp");
    type->CodeMember()->SetAsString("FERIEN");
    type->ArtMember()->SetAsInteger(1);
    auto* absence = space.New<TAbwesenheit>("Abwesenheit");
    absence->SetbearbeiterObject(user);
    absence->SettyplinkObject(type);
    // The absence is on Tuesday, which is day 1 of the table, and its 240 minutes are also the
    // total of the holiday row.
    absence->DatumMember()->SetAsDate(Monday() + 1);
    absence->MinutenAbwesendMember()->SetAsInteger(240);
    Service(r, Monday() + 2, 60);
    space.Save();

    TWochenLeistContainer* c = Table();
    EXPECT_EQ(Codes(c), (std::vector<std::string>{"R", "holiday"}));
    TTabellenZeile* holiday = Rows(c)[1];
    EXPECT_EQ(Cell(holiday, Minutes(1)), "240");
    EXPECT_EQ(Cell(holiday, Minutes(2)), "null");
    EXPECT_EQ(Cell(holiday, kTotal), "240");
    // A new row comes behind the holiday row.
    NewRow(c, nullptr);
    // The dash is the added row without a project.
    EXPECT_EQ(Codes(c), (std::vector<std::string>{"R", "holiday", "-"}));

    // In the next week R keeps its row because its service is within the two weeks before. The
    // holiday row is not carried over in this way, and the added empty row is gone too.
    c->DatumMember()->SetAsDate(Monday() + 7);
    EXPECT_EQ(Codes(c), (std::vector<std::string>{"R"}));
    EXPECT_EQ(c->xzeilenMember()->Count(), 1);
}

// ------------------------------------------------------------ presence times

class WochenPraesenz : public WochenTabellen {
protected:
    // A negative hour leaves that end of the time unset. Start and end carry the full date of the
    // day as well as the hour.
    TPraesenzZeit* Time(TDateTime day, int fromHour, int toHour) {
        auto* t = space.New<TPraesenzZeit>("PraesenzZeit");
        t->datumMember()->SetAsDate(day);
        if (fromHour >= 0) t->vonMember()->SetAsDateTime(day + EncodeTime(fromHour, 0, 0, 0));
        if (toHour >= 0) t->bisMember()->SetAsDateTime(day + EncodeTime(toHour, 0, 0, 0));
        return t;
    }
    // As with the service table, the parent decides whose times are shown and the week comes from
    // the pinned clock.
    TWochenPraesenzContainer* Presence() {
        auto* c = space.New<TWochenPraesenzContainer>("WochenPraesenzContainer");
        c->ParentEintragMember()->SetKernObject(user);
        return c;
    }
    // The cast is unchecked, so this is for presence tables alone.
    static std::vector<int> Ranks(TTabellenContainer* c) {
        std::vector<int> ranks;
        for (TTabellenZeile* row : Rows(c)) ranks.push_back(static_cast<TWochenPraesenzZeile*>(row)->idxMember()->GetAsInteger());
        return ranks;
    }
    // Start and end are two cells over the same time record, so typing into one of them can create
    // the record that the other then shows.
    static std::string From(int day) { return "praes" + std::to_string(day) + "->oclAsType(PraesenzZeit).von"; }
    static std::string To(int day) { return "praes" + std::to_string(day) + "->oclAsType(PraesenzZeit).bis"; }
};

TEST_F(WochenPraesenz, TheTimesOfADayFillTheRowsByTheirRank) {
    TPraesenzZeit* late = Time(Monday() + 2, 13, 17);
    TPraesenzZeit* early = Time(Monday() + 2, 8, 10);
    // With no start, the end takes its place in the order: 12:00 comes after 08:00 and before
    // 13:00, so this time gets rank 1. The times are created out of order to show that creation
    // does not decide.
    TPraesenzZeit* middle = Time(Monday() + 2, -1, 12);  // starts at its end
    TPraesenzZeit* monday = Time(Monday(), 9, 12);
    TPraesenzZeit* twin = Time(Monday(), 9, 11);          // starts with the other
    space.Save();
    TWochenPraesenzContainer* c = Presence();
    // Wednesday has three times and so needs three rows; Monday's two share one rank and add no
    // row.
    EXPECT_EQ(Ranks(c), (std::vector<int>{0, 1, 2}));
    auto rows = Rows(c);
    auto* first = static_cast<TWochenPraesenzZeile*>(rows[0]);
    EXPECT_EQ(first->praes2Member()->GetKernObject(), early);
    EXPECT_EQ(static_cast<TWochenPraesenzZeile*>(rows[1])->praes2Member()->GetKernObject(), middle);
    EXPECT_EQ(static_cast<TWochenPraesenzZeile*>(rows[2])->praes2Member()->GetKernObject(), late);
    // Two times with the same start share the rank: the cell has two.
    EXPECT_EQ(first->praes0Member()->GetKernObject(), nullptr);
    EXPECT_FALSE(first->MayModifyWithExpression(From(0)));
    // Each of the two still points to the row, so they are assigned to it even though the cell
    // cannot name a single time.
    EXPECT_EQ(monday->wochenzeileObject(), first);
    EXPECT_EQ(twin->wochenzeileObject(), first);
}

TEST_F(WochenPraesenz, TypingCreatesATimeAndClearingItsOnlyTimeDeletesIt) {
    TPraesenzZeit* kept = Time(Monday(), 8, 12);
    space.Save();
    TWochenPraesenzContainer* c = Presence();
    ASSERT_EQ(Rows(c).size(), 1u);
    auto* row = static_cast<TWochenPraesenzZeile*>(Rows(c)[0]);

    // Only a time of day is typed; the date comes from the column, so the stored start is 5 March,
    // 07:30. The employee comes from the table's parent.
    row->SetWithExpression(From(3), "07:30");
    auto* made = dynamic_cast<TPraesenzZeit*>(row->praes3Member()->GetKernObject());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->datumMember()->GetAsDateTime(), Monday() + 3);
    EXPECT_EQ(made->vonMember()->GetAsDateTime(), Monday() + 3 + EncodeTime(7, 30, 0, 0));
    EXPECT_EQ(made->bearbeiterObject(), user);
    EXPECT_TRUE(space.System()->GetDirtyObjects().empty());
    // The two are the kept time of Monday and the new one, which the edit has already saved.
    EXPECT_EQ(space.Scalar("select count(*) from praesenzzeit").AsInteger(), 2);

    // Clearing the start of a time with an end clears the start only.
    row->SetWithExpression(From(0), "");
    // The end at 12:00 still carries information, so the record stays. A time is deleted when the
    // cleared start was all it had.
    EXPECT_TRUE(kept->vonMember()->IsNull());
    EXPECT_FALSE(kept->bisMember()->IsNull());
    // Clearing the start of a time without an end deletes it.
    row->SetWithExpression(From(3), "");
    EXPECT_EQ(space.Scalar("select count(*) from praesenzzeit").AsInteger(), 1);
    EXPECT_EQ(row->praes3Member()->GetKernObject(), nullptr);

    // A new row takes the next rank.
    auto* added = static_cast<TWochenPraesenzZeile*>(c->CreateZeile(nullptr));
    // The one existing row has rank 0, so the added one gets 1.
    EXPECT_EQ(added->idxMember()->GetAsInteger(), 1);
    EXPECT_EQ(Ranks(c), (std::vector<int>{0, 1}));
    // Monday already has a time in the first row. Typing into the second row creates another one,
    // this time from its end alone, and leaves the first untouched.
    added->SetWithExpression(To(0), "17:00");
    EXPECT_EQ(space.Scalar("select count(*) from praesenzzeit").AsInteger(), 2);
}

}  // namespace
}  // namespace kalmor::test
