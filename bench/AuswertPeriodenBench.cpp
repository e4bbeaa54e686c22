// "Neu berechnen" of the periods dialog on an embedded Firebird database
// with the schema of the whole business model: one period over a year of N
// open and billed services of P projects and E employees, recalculated by
// hand (the stored sums, then the currency of the shown sums), against the
// sum engine's grouped statements of the same calculation alone.
// Times are processor time of the process (the embedded engine's included),
// medians of the runs.
//
//   kalmor_bench_auswertperioden [--runs=5] [--services=100000] [--projects=200] [--employees=20]
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "AuswertBenchSupport.h"
#include "BenchSupport.h"
#include "BusinessBenchSupport.h"
#include "business/BusinessClasses.h"
#include "gui/business/evaluations/AuswertRules.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"
#include "platform/DateTime.h"

using namespace kalmor;
using namespace kalmor::bench;

int main(int argc, char** argv) {
    const long runs = Option(argc, argv, "runs", 5);
    const long services = Option(argc, argv, "services", 100000);
    const long projectCount = Option(argc, argv, "projects", 200);
    const long employeeCount = Option(argc, argv, "employees", 20);
    const BenchDatabase database("auswertperioden.fdb");
    const std::string& file = database.File();
    {
        BusinessSpace space(file, true);
        FillServiceYear(space, services, projectCount, employeeCount);
        auto* periode = static_cast<TAuswertPeriode*>(space.New("AuswertPeriode"));
        periode->vonDatumMember()->SetAsDate(EncodeDate(2024, 1, 1));
        periode->bisDatumMember()->SetAsDate(EncodeDate(2024, 12, 31));
        space.System()->UpdateDatabase();
    }
    RestartProcess();
    {
        BusinessSpace space(file, false);
        TKernSystem* system = space.System();
        const std::unique_ptr<TKernObjectList> loaded = LoadAll<TAuswertPeriode>(system, "AuswertPeriode");
        std::vector<TAuswertPeriode*> periods = auswert::PeriodsByEnd(system);
        TAuswertPeriode* periode = periods.at(0);
        TWaehrung* lead = TWaehrung::GetLeitwaehrung();
        periode->SetwaehrungObject(lead);
        std::printf("%ld services (one in five billed) of %ld projects and %ld employees, one period over 2024, "
                    "%ld runs (medians, processor seconds)\n",
                    services, projectCount, employeeCount, runs);
        std::vector<double> recalculated, alone;
        size_t groups = 0;
        auswert::Recalculate(periode);  // the rows made once
        for (long r = 0; r < runs; ++r) {
            const double start = CpuSeconds();
            auswert::Recalculate(periode);
            recalculated.push_back(CpuSeconds() - start);
            alone.push_back(GroupedStatementsAlone(system, lead, periods, groups));
        }
        std::printf("Neu berechnen:                      %.3f s\n", Median(recalculated));
        std::printf("the grouped statements alone:       %.3f s (%zu groups): %.2f times as long\n", Median(alone),
                    groups, Median(recalculated) / Median(alone));
    }
    ResetProcessState();
    return 0;
}
