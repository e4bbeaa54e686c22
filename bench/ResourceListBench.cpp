// Resource planning grid benchmark, on an embedded Firebird database with
// the schema of the whole business model: a project with E employees
// (default 50), each with a full working week, and a weekly plan on two
// weeks of three over the window. On Qt's offscreen platform in a 1260 by
// 720 window:
// - opening: making the form, rooting it on a new weekly grid of the project
//   over W weeks (default 36, the most a window holds), the display passes
//   until every row and column shows;
// - the raw baseline: the same cells (each interval's planned and available
//   minutes of every row) computed by a new grid without any widget;
// - one cell edit: a planned cell typed (the plan written and saved) and the
//   display passes after it; the rows its dataChanged notices name are
//   counted (goal: the edited row alone).
// Printed: medians in milliseconds of the main thread's processor time and of
// the wall clock (goal: opening under 500 ms), and the rows repainted.
//
//   kalmor_bench_resourcelist [--runs=7] [--employees=50] [--weeks=36]
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BusinessBenchSupport.h"
#include "business/BusinessClasses.h"
#include "business/common/AmountsAndTimes.h"
#include "business/resources/ResourcePlan.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "gui/business/resources/frmResourceList.h"
#include "gui/controls/KernGridView.h"
#include "gui/models/KernGridModel.h"
#include "gui/tests/FormsEnvironment.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

using namespace kalmor;
using namespace kalmor::bench;
using namespace kalmor::test;

namespace {

// The first Monday shown (a function: the date calculation is not ready
// while the program's statics are made).
TDateTime Monday() { return EncodeDate(2024, 1, 1); }

void Round() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void Fill(const std::string& file, long employees, long weeks) {
    BusinessSpace space(file, true, AnsweredUserInstaller());
    TKernSystem* system = space.System();
    auto* lead = space.New<TProjektbearbeiter>("Projektbearbeiter");
    lead->AktivMember()->SetAsBoolean(true);
    lead->loginNameMember()->SetAsString("bench");
    space.Session()->SetLoginObject(lead);
    auto* projekt = space.New<TProjekt>("Projekt");
    projekt->CodeMember()->SetAsString("P100");
    projekt->AktivMember()->SetAsBoolean(true);
    system->UpdateDatabase();
    for (long e = 0; e < employees; ++e) {
        auto* employee = space.New<TProjektbearbeiter>("Projektbearbeiter");
        employee->AktivMember()->SetAsBoolean(true);
        employee->NameMember()->SetAsString("Mitarbeiter " + std::to_string(100 + e));
        employee->loginNameMember()->SetAsString("m" + std::to_string(e));
        employee->EintrittPerMember()->SetAsDate(EncodeDate(2010, 1, 1));
        auto* week = space.New<TBearbeiterVorgabe>("BearbeiterVorgabe");
        week->SetbearbeiterObject(employee);
        week->datumMember()->SetAsDate(EncodeDate(2010, 1, 1));
        week->WTageMember()->SetAsString("480,480,480,480,480,0,0");
        projekt->AddBearbeiter(employee);
        for (long w = 0; w < weeks; ++w) {
            if ((w + e) % 3 == 0) continue;
            auto* link = space.New<TResourceLink>("ResourceLink");
            link->SetbearbeiterObject(employee);
            link->SetprojektObject(projekt);
            link->datumMember()->SetAsDate(Monday() + 7.0 * static_cast<double>(w));
            link->intervallMember()->SetAsInteger(kIntervallWoche);
            link->planMinutenMember()->SetAsInteger(600 + 120 * static_cast<int>((w + e) % 4));
        }
        if (e % 10 == 9) system->UpdateDatabase();
    }
    system->UpdateDatabase();
}

TWrapperLinkRolle* EmployeeRole(BusinessSpace& space) {
    auto* typ = space.New<TWrapperLinkTyp>("WrapperLinkTyp");
    typ->RolleAObject()->TargetClassNameMember()->SetAsString("Projektbearbeiter");
    typ->RolleBObject()->TargetClassNameMember()->SetAsString("Projekt");
    auto* role = static_cast<TWrapperLinkRolle*>(typ->RolleAObject());
    role->EintraegeExpMember()->SetAsString("bearbeiter");
    return role;
}

TResourceContainer* Grid(BusinessSpace& space, TProjekt* projekt, TLinkRolle* role, long weeks) {
    auto* c = space.New<TResourceContainer>("ResourceContainer");
    c->SetRolleObject(role);
    c->ParentEintragMember()->SetKernObject(projekt);
    c->intervallTypMember()->SetAsInteger(kIntervallWoche);
    c->startDatumMember()->SetAsDate(Monday());
    c->endDatumMember()->SetAsDate(Monday() + 7.0 * static_cast<double>(weeks) - 1);
    return c;
}

template <class M>
long long Value(M* member) { return member->IsNull() ? 0 : member->GetAsInteger(); }

// Every cell the grid shows of the intervals, as the container computes it.
long long ReadCells(TResourceContainer* c, long weeks) {
    long long sum = 0;
    TKernObjectList* rows = c->zeilenMember();
    for (int r = 0; r < rows->Count(); ++r) {
        auto* row = static_cast<TResourceZeile*>(rows->GetKernObject(r));
        sum += Value(row->PlanMinutenMember());
        for (long n = 0; n < weeks; ++n) {
            auto* column = static_cast<TResourceSpalte*>(row->spaltenMember()->GetKernObject(static_cast<int>(n)));
            sum += Value(column->planMinutenMember()) + Value(column->restMinutenMember()) +
                   Value(column->ValueTypeMember());
        }
    }
    return sum;
}

}  // namespace

int main(int argc, char** argv) {
    const long runs = Option(argc, argv, "runs", 7);
    const long employees = Option(argc, argv, "employees", 50);
    const long weeks = std::min<long>(Option(argc, argv, "weeks", 36), kMaxIntervals);
    const BenchDatabase database("resourcelist.fdb");
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TKernOcl::RegisterAsSystemEvaluator();
    SetFormatSettings(SwissGermanFormatSettings());
    const double fillStart = Seconds();
    Fill(database.File(), employees, weeks);
    std::printf("%ld employees with plans over %ld weeks stored in %.1f s\n", employees, weeks, Seconds() - fillStart);
    std::fflush(stdout);
    RestartProcess();
    TKernOcl::RegisterAsSystemEvaluator();
    SetFormatSettings(SwissGermanFormatSettings());

    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    auto space = std::make_unique<BusinessSpace>(database.File(), false, AnsweredUserInstaller());
    AnswerRights([](int, TClass, TKernObject*, const std::string&, bool) { return true; });
    const std::unique_ptr<TKernObjectList> users = LoadAll<TAnsweredUser>(space->System(), "Projektbearbeiter");
    for (int i = 0; i < users->Count(); ++i) {
        auto* candidate = static_cast<TProjektbearbeiter*>(users->GetKernObject(i));
        if (candidate->loginNameMember()->GetAsString() == "bench") space->Session()->SetLoginObject(candidate);
    }
    const std::unique_ptr<TKernObjectList> projects = LoadAll<TProjekt>(space->System(), "Projekt");
    if (projects->Count() != 1) {
        std::fprintf(stderr, "the project is not stored\n");
        return 1;
    }
    auto* projekt = static_cast<TProjekt*>(projects->GetKernObject(0));
    PinClock(Monday() + 0.4);
    TWrapperLinkRolle* role = EmployeeRole(*space);
    int failures = 0;
    {
        const FormsEnvironment forms;
        std::vector<double> openThread, openWall, rawThread, rawWall, editThread, editWall;
        std::set<int> repainted;
        int notices = 0;
        for (long run = 0; run <= runs; ++run) {
            // The raw baseline: the same cells without a widget.
            TResourceContainer* plain = Grid(*space, projekt, role, weeks);
            long long raw = 0;
            const CpuTimes rawTimes = CpuTimesOf([&] { raw = ReadCells(plain, weeks); });
            plain->Delete();

            TResourceContainer* c = Grid(*space, projekt, role, weeks);
            std::unique_ptr<TfrmResourceList> form;
            const CpuTimes open = CpuTimesOf([&] {
                form.reset(TfrmBase::Create<TfrmResourceList>());
                form->resize(1260, 720);
                form->SetRootObject(c);
                form->show();
                Round();
            });
            TxonKernGrid& grid = form->theGrid->Grid();
            if (grid.RowFollowerCount() < employees || grid.Columns().Count() < 1 + 5 + 2 * weeks) {
                std::fprintf(stderr, "the grid shows %d rows and %d columns\n", grid.RowFollowerCount(),
                             grid.Columns().Count());
                ++failures;
                break;
            }
            if (ReadCells(c, weeks) != raw) {
                std::fprintf(stderr, "the grid's cells differ from the plain container's\n");
                ++failures;
            }
            // A planned cell of one row, typed as the cells show minutes.
            const int rowIndex = static_cast<int>(1 + run % (employees - 1));
            auto* row = static_cast<TResourceZeile*>(c->zeilenMember()->GetKernObject(rowIndex));
            const std::string expression = "spalten->at(" + std::to_string(1 + run % weeks) + ").planminuten";
            std::vector<std::pair<int, int>> changed;
            const QMetaObject::Connection watch = QObject::connect(
                &form->theGrid->View().Model(), &QAbstractItemModel::dataChanged,
                [&changed](const QModelIndex& from, const QModelIndex& to) { changed.emplace_back(from.row(), to.row()); });
            const int builds = form->ColumnBuilds;
            const CpuTimes edit = CpuTimesOf([&] {
                form->rndPlanMinuten.SetAsString(row, FormatMinutes(1, run % 2 == 0 ? 195 : 165), 1, expression);
                Round();
            });
            QObject::disconnect(watch);
            if (form->ColumnBuilds != builds) {
                std::fprintf(stderr, "the edit built the columns anew\n");
                ++failures;
            }
            if (run > 0) {
                notices += static_cast<int>(changed.size());
                for (const auto& [from, to] : changed)
                    for (int r = from; r <= to; ++r) repainted.insert(r == rowIndex ? -1 : r);
            }
            form.reset();
            Round();
            c->Delete();
            if (run == 0) continue;  // warm-up
            openThread.push_back(open.thread * 1000);
            openWall.push_back(open.wall * 1000);
            rawThread.push_back(rawTimes.thread * 1000);
            rawWall.push_back(rawTimes.wall * 1000);
            editThread.push_back(edit.thread * 1000);
            editWall.push_back(edit.wall * 1000);
        }
        if (!openThread.empty()) {
            std::printf("planning grid, %ld employees x %ld weeks, %ld runs (medians)\n", employees, weeks, runs);
            std::printf("  opening:      %8.1f ms processor, %8.1f ms wall (goal: under 500 ms)\n", Median(openThread),
                        Median(openWall));
            std::printf("  raw baseline: %8.1f ms processor, %8.1f ms wall (the same cells, no widget)\n",
                        Median(rawThread), Median(rawWall));
            std::printf("  cell edit:    %8.1f ms processor, %8.1f ms wall\n", Median(editThread), Median(editWall));
            std::printf("  dataChanged:  %d notices over %zu row(s) (%s)\n", notices, repainted.size(),
                        repainted == std::set<int>{-1} ? "the edited row only" : "other rows too");
        }
    }
    SetAnsweredRights(nullptr);
    space.reset();
    return failures == 0 ? 0 : 1;
}
