// Weekly entry table benchmark, on an embedded Firebird database with the
// schema of the whole business model: an employee with N services (default
// 100,000) over about ten years, the shown week holding one service on each
// of 7 days for each of 40 projects (40 rows by 7 days). On Qt's offscreen
// platform in a 1060 by 620 window:
// - opening: making the form, rooting it on a new weekly table of the
//   employee (its services read from the database), the display passes until
//   it shows with its sums, presence sums and control block;
// - one cell edit: typing new minutes into a day cell of a row (the service
//   changed and saved) and the display passes until the cell, the row's
//   total and the column sums show it again.
// Printed: medians in milliseconds of the main thread's processor time and of
// the wall clock (goals: opening under 300 ms, an edit under 30 ms).
//
//   kalmor_bench_wochenleist [--runs=10] [--services=100000]
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BusinessBenchSupport.h"
#include "business/BusinessClasses.h"
#include "business/common/AmountsAndTimes.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "business/tests/EntryTestSupport.h"
#include "gui/business/services/frmWochenLeistList.h"
#include "gui/controls/KernGridView.h"
#include "gui/tests/FormsEnvironment.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"

using namespace kalmor;
using namespace kalmor::bench;
using namespace kalmor::test;

namespace {

constexpr int kProjects = 40;
// Monday of the week shown (a function: the date calculation is not ready
// while the program's statics are made).
TDateTime Monday() { return EncodeDate(2024, 3, 4); }

void Round() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void Fill(const std::string& file, long services) {
    BusinessSpace space(file, true, AnsweredUserInstaller());
    TKernSystem* system = space.System();
    auto* employee = space.New<TProjektbearbeiter>("Projektbearbeiter");
    employee->AktivMember()->SetAsBoolean(true);
    employee->loginNameMember()->SetAsString("bench");
    employee->EintrittPerMember()->SetAsDate(EncodeDate(2010, 1, 1));
    space.Session()->SetLoginObject(employee);
    std::vector<TProjekt*> projects;
    for (int p = 0; p < kProjects; ++p) {
        auto* projekt = space.New<TProjekt>("Projekt");
        projekt->CodeMember()->SetAsString("P" + std::to_string(100 + p));
        projekt->AktivMember()->SetAsBoolean(true);
        projects.push_back(projekt);
    }
    system->UpdateDatabase();
    const long week = kProjects * 7;
    for (long i = 0; i < services; ++i) {
        auto* s = space.New<TOffeneLeistung>("OffeneLeistung");
        s->SetProjektObject(projects[static_cast<size_t>(i % kProjects)]);
        s->SetBearbeiterObject(employee);
        // The first ones make the week shown; the others lie on the days of
        // ten years before it (none in the two weeks the table also reads).
        const TDateTime day = i < week ? Monday() + static_cast<double>(i / kProjects)
                                       : Monday() - 21 - static_cast<double>(i % 3650);
        s->DatumMember()->SetAsDate(day);
        s->MinutenIntMember()->SetAsInteger(30 + static_cast<int>(i % 8) * 15);
        if (i % 5000 == 4999) system->UpdateDatabase();
    }
    system->UpdateDatabase();
}

}  // namespace

int main(int argc, char** argv) {
    const long runs = Option(argc, argv, "runs", 10);
    const long services = Option(argc, argv, "services", 100000);
    const BenchDatabase database("wochenleist.fdb");
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    TKernOcl::RegisterAsSystemEvaluator();
    SetFormatSettings(SwissGermanFormatSettings());
    const double fillStart = Seconds();
    Fill(database.File(), services);
    std::printf("%ld services of one employee stored in %.1f s\n", services, Seconds() - fillStart);
    std::fflush(stdout);
    RestartProcess();
    TKernOcl::RegisterAsSystemEvaluator();
    SetFormatSettings(SwissGermanFormatSettings());

    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    auto space = std::make_unique<BusinessSpace>(database.File(), false, AnsweredUserInstaller());
    AnswerRights([](int, TClass, TKernObject*, const std::string&, bool) { return true; });
    const std::unique_ptr<TKernObjectList> employees = LoadAll<TAnsweredUser>(space->System(), "Projektbearbeiter");
    // The one who recorded the services (the database has other users).
    TProjektbearbeiter* employee = nullptr;
    for (int i = 0; i < employees->Count() && !employee; ++i) {
        auto* candidate = static_cast<TProjektbearbeiter*>(employees->GetKernObject(i));
        if (candidate->loginNameMember()->GetAsString() == "bench") employee = candidate;
    }
    if (!employee) {
        std::fprintf(stderr, "the employee of the services is not stored\n");
        return 1;
    }
    space->Session()->SetLoginObject(employee);
    PinClock(Monday() + 2 + 0.4);
    int failures = 0;
    {
        const FormsEnvironment forms;

        std::vector<double> openThread, openWall, editThread, editWall;
        const std::string wednesday = "leist2->oclAsType(Leistung).minutenInt";
        for (long run = 0; run <= runs; ++run) {
            auto* table = space->New<TWochenLeistContainer>("WochenLeistContainer");
            table->ParentEintragMember()->SetKernObject(employee);
            table->DatumMember()->SetAsDate(Monday());
            std::unique_ptr<TfrmWochenLeistList> form;
            const CpuTimes open = CpuTimesOf([&] {
                form.reset(TfrmBase::Create<TfrmWochenLeistList>());
                form->resize(1060, 620);
                form->SetRootObject(table);
                form->show();
                Round();
            });
            TKernObjectList* rows = table->zeilenMember();
            if (rows->Count() < kProjects) {
                std::fprintf(stderr, "the week shows %d rows, expected %d\n", rows->Count(), kProjects);
                ++failures;
                break;
            }
            auto* row = static_cast<TTabellenZeile*>(rows->GetKernObject(static_cast<int>(run % kProjects)));
            if (!row->MayModifyWithExpression(wednesday)) {
                int editable = 0;
                for (int r = 0; r < rows->Count(); ++r)
                    editable += static_cast<TTabellenZeile*>(rows->GetKernObject(r))->MayModifyWithExpression(wednesday);
                std::fprintf(stderr, "run %ld: row %ld of %d not editable on Wednesday (%d editable)\n", run,
                             run % kProjects, rows->Count(), editable);
                ++failures;
                break;
            }
            // Typed as the cells show minutes ("AnzeigeMinuten").
            const std::string typed = FormatMinutes(1, run % 2 == 0 ? 195 : 165);
            const CpuTimes edit = CpuTimesOf([&] {
                form->rndTabMinuten.SetAsString(row, typed, 1, wednesday);
                Round();
            });
            if (form->rndTabMinuten.GetAsStringAndSubscribe(row, 1, wednesday, nullptr) !=
                FormatMinutes(1, run % 2 == 0 ? 195 : 165)) {
                std::fprintf(stderr, "the edit did not reach the cell\n");
                ++failures;
            }
            form.reset();
            Round();
            table->Delete();
            if (run == 0) continue;  // warm-up
            openThread.push_back(open.thread * 1000);
            openWall.push_back(open.wall * 1000);
            editThread.push_back(edit.thread * 1000);
            editWall.push_back(edit.wall * 1000);
        }
        if (!openThread.empty()) {
            std::printf("weekly table, %d rows x 7 days, employee with %ld services, %ld runs (medians)\n", kProjects,
                        services, runs);
            std::printf("  opening:   %8.1f ms processor, %8.1f ms wall (goal: under 300 ms)\n", Median(openThread),
                        Median(openWall));
            std::printf("  cell edit: %8.1f ms processor, %8.1f ms wall (goal: under 30 ms)\n", Median(editThread),
                        Median(editWall));
        }
    }
    SetAnsweredRights(nullptr);
    space.reset();
    return failures == 0 ? 0 : 1;
}
