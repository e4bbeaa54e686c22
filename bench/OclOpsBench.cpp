// The program's operations of the expression language:
// - a list column with a grouped service sum per project row
//   (self->groupleistungenP('', '', 'PROJEKT')->first.minutenIntOffen),
//   evaluated once for each of P projects with S services each on an
//   embedded Firebird database with the schema of the whole model, against
//   the group processor called directly for each project;
// - date operations, each evaluated N times through one facade (the parsed
//   expression cached), in evaluations per second.
// Times are processor time of the process (the embedded engine's included),
// medians of the runs.
//
//   kalmor_bench_oclops [--runs=3] [--projects=1000] [--services=10] [--evaluations=1000000]
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BusinessBenchSupport.h"
#include "base/ProcessState.h"
#include "business/BusinessClasses.h"
#include "business/evaluations/GroupProcessor.h"
#include "business/tests/BusinessSpace.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "platform/DateTime.h"

using namespace kalmor;
using namespace kalmor::bench;

namespace {

// The column over every project row; the sum entries made go afterwards.
double Column(TKernSystem* system, TKernObjectList* projects, int64_t& total) {
    // One facade serves all rows of a run, and it is made before the clock starts.
    TKernOcl ocl;
    const double start = CpuSeconds();
    total = 0;
    for (int i = 0; i < projects->Count(); ++i) {
        TKernIndirectElement result;
        ocl.Evaluate("self->groupleistungenP('', '', 'PROJEKT')->first.minutenIntOffen", projects->GetKernObject(i),
                     nullptr, false, &result);
        // A result that is null or of another type adds nothing to the total, so a project without
        // a sum does not stop the run.
        if (auto* minutes = dynamic_cast<TBAInteger*>(result.GetHeldValue())) total += minutes->GetAsInteger();
    }
    const double time = CpuSeconds() - start;
    // The clock has already been read, so this removal is not part of the column's time. It takes
    // away the LeistSum objects the evaluations left in the system, so that they do not pile up
    // from run to run.
    std::unique_ptr<TKernObjectList> sums(TKernObjectList::CreateTypedList(system, TLeistSum::StaticClass()));
    system->FetchAllObjectsOfClass(sums.get(), system->GetSystemRTInfo()->FindClassByExpressionName("LeistSum"));
    // Deleting from the end keeps the remaining indexes valid even if a deleted object drops out
    // of the list.
    for (int i = sums->Count() - 1; i >= 0; --i) sums->GetKernObject(i)->Delete();
    return time;
}

// The group processor for every project, as the column asks it.
double Direct(TKernSystem* system, TKernObjectList* projects, int64_t& total) {
    // Here the clock covers the whole loop, including making the lists and deleting the sums at
    // the end of each pass.
    const double start = CpuSeconds();
    total = 0;
    for (int i = 0; i < projects->Count(); ++i) {
        // The processor gets a plain pointer to a list holding just this project. Both lists are
        // declared before the processor and so are destroyed after it.
        std::unique_ptr<TKernObjectList> one(TKernObjectList::CreateTypedList(system, TProjekt::StaticClass()));
        one->AddKernObject(projects->GetKernObject(i));
        std::unique_ptr<TKernObjectList> sorted(TKernObjectList::CreateTypedList(system, TLeistSum::StaticClass()));
        TGroupProcessor processor;
        processor.ProjektList = one.get();
        processor.ApplyDiscount = true;
        processor.SetGroupBy("PROJEKT");
        processor.Execute();
        processor.SortResult(sorted.get());
        // Reads the first sorted sum, the counterpart of "->first" in the column's expression; a
        // project without sums adds nothing.
        if (sorted->Count() > 0) total += static_cast<TLeistSum*>(sorted->GetKernObject(0))->MinutenIntOffenMember()->GetAsInteger();
        for (int32_t j = processor.Sums().Count() - 1; j >= 0; --j) processor.Sums().Sum(j)->Delete();
    }
    return CpuSeconds() - start;
}

// Works in two phases on one database file: the first block fills it, the second opens it again
// and measures. The restart between them makes the measured phase load its projects from the
// database instead of meeting the objects just created.
void Sums(long runs, long projectCount, long services) {
    // Declared outside both blocks, so the database outlives the two spaces that open it.
    const BenchDatabase database("oclops.fdb");
    const std::string& file = database.File();
    {
        BusinessSpace space(file, true);
        TKernSystem* system = space.System();
        const RatingGround ground = NewRatingGround(space);
        TProjektbearbeiter* employee = NewEmployee(space, ground.level);
        for (long p = 0; p < projectCount; ++p) {
            auto* projekt = static_cast<TProjekt*>(space.New("Projekt"));
            projekt->CodeMember()->SetAsString("P" + std::to_string(p));
            projekt->SetWaehrungObject(ground.lead);
            for (long i = 0; i < services; ++i) {
                auto* s = static_cast<TOffeneLeistung*>(space.New("OffeneLeistung"));
                Link(s, "Projekt", projekt);
                Link(s, "Bearbeiter", employee);
                // Spreads the services over the 366 days of 2024: service 365 falls on 31
                // December, and service 366 starts again on 1 January.
                s->DatumMember()->SetAsDate(EncodeDate(2024, 1, 1) + static_cast<double>(i % 366));
                // With the default ten services the minutes run from 15 to 24, 195 in all per
                // project.
                s->MinutenIntMember()->SetAsInteger(static_cast<int32_t>(15 + i));
                s->sqlMinutenExtMember()->SetAsInteger(static_cast<int32_t>(15 + i));
                s->WertIntMember()->SetAsCurrency(Currency::FromScaled(1000000));
                s->sqlWertExtMember()->SetAsCurrency(Currency::FromScaled(1200000));
            }
            // Writes after every hundredth project, so pending changes stay bounded. With 250
            // projects this happens at p = 99 and p = 199, and the call after the loop writes the
            // last 50.
            if (p % 100 == 99) system->UpdateDatabase();
        }
        system->UpdateDatabase();
    }
    RestartProcess();
    {
        BusinessSpace space(file, false);
        TKernSystem* system = space.System();
        const std::unique_ptr<TKernObjectList> projects = LoadAll<TProjekt>(system, "Projekt");
        std::printf("column with groupleistungenP over %d projects of %ld services each, %ld runs (medians, processor "
                    "seconds)\n",
                    projects->Count(), services, runs);
        std::vector<double> column, direct;
        int64_t columnTotal = 0, directTotal = 0;
        for (long r = 0; r < runs; ++r) {
            // The two sides alternate run by run, so a drift in the machine's speed touches both.
            // Each call resets its total, so the totals printed below are those of the last run
            // and let the two results be compared.
            column.push_back(Column(system, projects.get(), columnTotal));
            direct.push_back(Direct(system, projects.get(), directTotal));
        }
        const double n = projects->Count();
        // Per-row times are in milliseconds: a median of 2 s over 1000 projects prints 2.00 ms.
        std::printf("column %.3f s (%.2f ms per row), processor directly %.3f s (%.2f ms per project): the column "
                    "takes %.2f times the processor's time; minutes %lld and %lld\n",
                    Median(column), Median(column) / n * 1e3, Median(direct), Median(direct) / n * 1e3,
                    Median(column) / Median(direct), static_cast<long long>(columnTotal),
                    static_cast<long long>(directTotal));
    }
    // Runs after the block has closed, when the space and the project list are already gone.
    ResetProcessState();
}

void Dates(long runs, long evaluations) {
    BusinessSpace space;
    TKernOcl::RegisterAsSystemEvaluator();
    auto* employee = static_cast<TProjektbearbeiter*>(space.New("Projektbearbeiter"));
    // The 31st is a demanding start for incMonth(1), as February has no such day.
    employee->EintrittPerMember()->SetAsDate(EncodeDate(2021, 1, 31));
    TKernOcl ocl;
    std::printf("date operations, %ld evaluations each through one facade (medians of %ld runs)\n", evaluations, runs);
    // The last expression starts from the literal 0 instead of self, so it is measured without
    // reading the employee's attribute.
    for (const char* expression :
         {"self.eintrittPer.year", "self.eintrittPer.incMonth(1)", "self.eintrittPer.lastOfQuarter",
          "self.eintrittPer.mondayOfWeek", "self.eintrittPer.hours", "0.encodeDate(2021, 2, 28)"}) {
        std::vector<double> times;
        for (long r = 0; r < runs; ++r) {
            TKernIndirectElement result;
            const double start = CpuSeconds();
            // One result element is reused for all evaluations of a run, so setting it up is not
            // measured each time.
            for (long i = 0; i < evaluations; ++i) ocl.Evaluate(expression, employee, nullptr, false, &result);
            times.push_back(CpuSeconds() - start);
        }
        std::printf("%-34s %.3f s, %.2f million evaluations per second\n", expression, Median(times),
                    static_cast<double>(evaluations) / Median(times) / 1e6);
    }
}

// A function of its own so that the space and the facade, locals of Dates, are destroyed before
// the process state is reset.
void DatesInTheirOwnSpace(long runs, long evaluations) {
    Dates(runs, evaluations);
    ResetProcessState();
}

}  // namespace

int main(int argc, char** argv) {
    // Line buffering has to be set before the first output. It lets finished lines appear at once
    // even when the output goes to a file or pipe.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const long runs = Option(argc, argv, "runs", 3);
    // The order of the two parts relies on each resetting the process state at its end.
    DatesInTheirOwnSpace(runs, Option(argc, argv, "evaluations", 1000000));
    Sums(runs, Option(argc, argv, "projects", 1000), Option(argc, argv, "services", 10));
    return 0;
}
