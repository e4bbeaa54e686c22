// Service list benchmark: one employee with 100,000 open services spread
// over about 50 months (about 2,000 a month) on an embedded database; the
// service list (TfrmLeistungList) opened on the employee's services of one
// month (a filtered day container with a one-month range), on Qt's offscreen
// platform in a 900 by 600 window, until its rows show. Beside it the same
// SQL condition run as one statement whose rows fill a plain QTableView of
// the same nine columns. The first opening loads the month's services into
// the object space; the runs after it find them loaded and read the
// condition's ids again.
// Printed: the medians of the runs in milliseconds of the main thread's
// processor time and of the wall clock, the first (cold) opening, and the
// ratio bound / plain (goal: within 3x).
//
//   kalmor_bench_servicelist [--services=100000] [--runs=9]
#include <QApplication>
#include <QStandardItemModel>
#include <QTableView>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BusinessBenchSupport.h"
#include "app/dbmQorU.h"
#include "base/ProcessState.h"
#include "binding/KernDisplayQueue.h"
#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "gui/business/services/frmLeistungList.h"
#include "gui/controls/KernGridView.h"
#include "gui/models/KernGridModel.h"
#include "gui/platform/QtToolkit.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/mapping/KernBDEMapper.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

using namespace kalmor;
using namespace kalmor::bench;

namespace {

// Day 0 of the stored services. Fill spreads them over whole-day offsets 0 to 1499 from here, and
// the measured month must lie inside that span. 2024-03-01 is offset 790 and 2024-03-31 offset
// 820, which gives 2,067 rows with 100,000 services.
const TDateTime kStart = EncodeDate(2022, 1, 1);
// Both the container's range and the SQL condition use this pair of dates. A change here moves
// both sides together, which the row comparison in main depends on.
const TDateTime kMonth = EncodeDate(2024, 3, 1);
const TDateTime kMonthEnd = EncodeDate(2024, 3, 31);

// Handling one event may post others, so delivery is repeated. Four passes are a fixed number, not
// a wait until the queue is empty.
void Round() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// Works in a space of its own that ends on return, so the measured part starts from the stored
// rows and not from objects still in memory.
void Fill(const std::string& file, long services) {
    test::BusinessSpace space(file, true, test::AnsweredUserInstaller());
    TKernSystem* system = space.System();
    const RatingGround ground = NewRatingGround(space);
    TProjektbearbeiter* employee = NewEmployee(space, ground.level);
    static_cast<TBAString*>(employee->MemberByName("Name"))->SetAsString("Egli");
    auto* projekt = static_cast<TProjekt*>(space.New("Projekt"));
    projekt->CodeMember()->SetAsString("2024-001");
    projekt->SetWaehrungObject(ground.lead);
    // main loads this link type back and gives its role A to the container, so it must be stored
    // even though nothing here uses the result.
    space.New("BearbeiterOffeneLeistungLinkTyp");
    const double days = 1500.0;
    for (long i = 0; i < services; ++i) {
        TKernObject* s = space.New("OffeneLeistung");
        Link(s, "Projekt", projekt);
        Link(s, "Bearbeiter", employee);
        // The inner cast drops the fraction of the offset, so services carry a date without a
        // time. With 100,000 services, i = 52667 gives 790.005, so 790, which is 2024-03-01.
        // Services of the last day therefore equal kMonthEnd itself and do not fall after it.
        static_cast<TBADateTime*>(s->MemberByName("Datum"))
            ->SetAsDateTime(kStart + static_cast<double>(static_cast<long>(static_cast<double>(i) * days / services)));
        static_cast<TBAString*>(s->MemberByName("Text"))->SetAsString("Leistung " + std::to_string(i));
        // Cycles through 15 to 254 minutes.
        static_cast<TBAInteger*>(s->MemberByName("MinutenInt"))->SetAsInteger(15 + i % 240);
        // Saves at i = 1999, 3999 and so on, which keeps each write to about 2,000 new services.
        // The call after the loop stores a remainder, and everything when there are fewer than
        // 2,000.
        if (i % 2000 == 1999) system->UpdateDatabase();
    }
    system->UpdateDatabase();
}

// The form is destroyed on return, so the caller's measurement includes taking it down as well as
// opening it.
int OpenBound(TKernObject* container) {
    std::unique_ptr<TfrmLeistungList> form(TfrmBase::Create<TfrmLeistungList>());
    form->resize(900, 600);
    form->SetRootObject(container);
    form->show();
    Round();
    // The model holds one row more than there are services. It is taken off so that the number
    // compares with OpenPlain's.
    return form->theGrid->View().Model().rowCount() - 1;
}

// Reads with the same employee and month as the container, then shows the result without any
// business objects. Reading, filling the model, showing and destroying the view all count in the
// caller's measurement.
int OpenPlain(TKernSystem* system, int32_t employee) {
    auto* mapper = dynamic_cast<TKernSystemBDEMapper*>(system->GetPersistenceMapper());
    IKernQuery* q = mapper->GetQuery();
    q->GetSQL() = {"SELECT L.PROJEKT, L.PHASE, L.DATUM, L.BEARBEITER, L.TYP, L.TEXT, L.MINUTENINT, L.ANSATZINT, "
                   "L.WERTINT FROM OFFENELEISTUNG L WHERE L.BEARBEITER = " + std::to_string(employee) + " AND " +
                   SqlHelper().BetweenDates("L.DATUM", kMonth, kMonthEnd) + " ORDER BY L.CREATIONDATETIME"};
    q->Open();
    QStandardItemModel model(0, 9);
    // These names must match the SELECT list, since values are fetched by name, and their number
    // must match the model's nine columns.
    const char* columns[] = {"PROJEKT", "PHASE", "DATUM", "BEARBEITER", "TYP", "TEXT", "MINUTENINT", "ANSATZINT", "WERTINT"};
    for (; !q->Eof(); q->Next()) {
        QList<QStandardItem*> row;
        for (const char* c : columns) row.append(new QStandardItem(QString::fromStdString(q->GetFieldValue(c).AsString())));
        model.appendRow(row);
    }
    // The model holds its own text copies by now, so the query can go back to the mapper before
    // the view is shown.
    mapper->ReleaseQuery(q);
    // setModel does not take ownership. Declared after the model, the view is destroyed first and
    // never points to a dead model.
    QTableView view;
    view.resize(900, 600);
    view.setModel(&model);
    view.show();
    Round();
    return model.rowCount();
}

}  // namespace

int main(int argc, char** argv) {
    const long runs = Option(argc, argv, "runs", 9);
    const long services = Option(argc, argv, "services", 100000);
    // The 0 keeps a platform already set in the environment. It must run before QApplication,
    // which reads the variable when it is made.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Qt sees only the program name, not the benchmark's options. QApplication keeps a reference
    // to this variable, so it has to outlive app.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    ResetProcessState();
    // Declared before the space, so it is destroyed after it.
    const BenchDatabase database("servicelist.fdb");
    const double fillStart = Seconds();
    Fill(database.File(), services);
    const double fillTime = Seconds() - fillStart;
    RestartProcess();
    TKernOcl::RegisterAsSystemEvaluator();
    SetFormatSettings(SwissGermanFormatSettings());
    auto space = std::make_unique<test::BusinessSpace>(database.File(), false, test::AnsweredUserInstaller());
    test::SetAnsweredRights([](TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool) { return true; });
    TKernSystem* system = space->System();
    {
        TdbmQOR dbm;
        TQtToolkit toolkit;
        SetQueuePosterFactory(&toolkit);
        // Creates the queue lists only if none exist, and remembers this so that only lists made
        // here are freed at the end.
        const bool ownLists = !QueueListsExist();
        if (ownLists) CreateQueueLists();
        const std::unique_ptr<TKernObjectList> employees = LoadAll<TUserEintrag>(system, "Projektbearbeiter");
        const std::unique_ptr<TKernObjectList> types =
            LoadAll<TBearbeiterOffeneLeistungLinkTyp>(system, "BearbeiterOffeneLeistungLinkTyp");
        auto* employee = static_cast<TProjektbearbeiter*>(employees->GetKernObject(0));
        space->Session()->SetLoginObject(employee);
        auto* type = static_cast<TBearbeiterOffeneLeistungLinkTyp*>(types->GetKernObject(0));
        auto* container = space->New<TLeistungContainer>("LeistungContainer");
        container->SetRolleObject(type->RolleAObject());
        container->ParentEintragMember()->SetKernObject(employee);
        container->FilteredMember()->SetAsBoolean(true);
        container->VonDatumMember()->SetAsDateTime(kMonth);
        container->BisDatumMember()->SetAsDateTime(kMonthEnd);
        const int32_t employeeId = employee->GetId()->AsInteger();

        std::vector<double> boundThread, boundWall, plainThread, plainWall;
        int boundRows = 0, plainRows = 0;
        CpuTimes cold{};
        // Runs from 0 to runs inclusive: the default of 9 makes ten passes, of which nine enter
        // the medians.
        for (long run = 0; run <= runs; ++run) {
            const CpuTimes bound = CpuTimesOf([&] { boundRows = OpenBound(container); });
            // Makes the next opening read the entries again instead of reusing this run's. It
            // stands outside both measurements, and the Round after it handles pending events
            // before the plain table is timed.
            container->RefreshEintraege();
            Round();
            const CpuTimes plain = CpuTimesOf([&] { plainRows = OpenPlain(system, employeeId); });
            if (run == 0) {
                cold = bound;
                continue;
            }
            boundThread.push_back(bound.thread * 1000);
            boundWall.push_back(bound.wall * 1000);
            plainThread.push_back(plain.thread * 1000);
            plainWall.push_back(plain.wall * 1000);
        }
        // Times are comparable only if both sides showed equally many rows. The counts are those
        // of the last run, and contents are not compared.
        if (boundRows != plainRows) {
            std::fprintf(stderr, "the service list shows %d rows, the plain table %d\n", boundRows, plainRows);
            return 1;
        }
        const double bt = Median(boundThread), bw = Median(boundWall), pt = Median(plainThread), pw = Median(plainWall);
        std::printf("service list, %ld services (filled in %.0f s), one month of %d rows, %ld runs (medians)\n",
                    services, fillTime, boundRows, runs);
        std::printf("  service list: %8.1f ms processor, %8.1f ms wall (first opening %.1f ms wall)\n", bt, bw,
                    cold.wall * 1000);
        std::printf("  plain:        %8.1f ms processor, %8.1f ms wall\n", pt, pw);
        // A ratio of the medians, not a median of each run's ratio: 30 ms against 10 ms prints
        // 3.00. The goal is only printed and does not affect the exit code.
        std::printf("  ratio:        %8.2f processor, %8.2f wall (goal: within 3x)\n", bt / pt, bw / pw);
        if (ownLists) FreeQueueLists();
        // The toolkit is a local of this block, so its registered address is withdrawn while it
        // still exists.
        SetQueuePosterFactory(nullptr);
    }
    test::SetAnsweredRights(nullptr);
    // system is a plain pointer obtained from the space, so it must be used before the reset.
    system->Discard();
    space.reset();
    return 0;
}
