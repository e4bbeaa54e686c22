// The stored sums of evaluation periods on an embedded Firebird database
// with the schema of the whole business model: N open and billed services
// of P projects and E employees over one year, and one period per month.
// - Calculate of the twelve periods: the first time (every row new), and
//   again (every row reused);
// - against the sum engine's statements alone: the four service sum
//   iterators of each period with the same keys, their rows read and
//   nothing written.
// Times are processor time of the process (the embedded engine's included),
// medians of the runs.
//
//   kalmor_bench_auswert [--runs=3] [--services=100000] [--projects=200] [--employees=20]
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "AuswertBenchSupport.h"
#include "BusinessBenchSupport.h"
#include "base/ProcessState.h"
#include "business/BusinessClasses.h"
#include "business/evaluations/AuswertProcessor.h"
#include "business/evaluations/LeistungSumIterator.h"
#include "business/tests/BusinessSpace.h"
#include "foundation/xonUtils.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "platform/DateTime.h"

using namespace kalmor;
using namespace kalmor::bench;

namespace {

std::vector<TAuswertPeriode*> Periods(TKernSystem* system) {
    std::vector<TAuswertPeriode*> periods;
    TKernClass* all = system->GetClassByExpressionName("AuswertPeriode");
    for (int i = 0; i < all->Count(); ++i) periods.push_back(static_cast<TAuswertPeriode*>(all->GetKernObject(i)));
    return periods;
}

double CalculateAll(TKernSystem* system, size_t& rows) {
    const double start = CpuSeconds();
    rows = 0;
    for (TAuswertPeriode* periode : Periods(system)) {
        TAuswertProcessor processor(periode);
        processor.Calculate(false);
        rows += static_cast<size_t>(processor.Sums().Count());
    }
    return CpuSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
    const long runs = Option(argc, argv, "runs", 3);
    const long services = Option(argc, argv, "services", 100000);
    const long projectCount = Option(argc, argv, "projects", 200);
    const long employeeCount = Option(argc, argv, "employees", 20);
    const BenchDatabase database("auswert.fdb");
    const std::string& file = database.File();
    {
        BusinessSpace space(file, true);
        TKernSystem* system = space.System();
        FillServiceYear(space, services, projectCount, employeeCount);
        for (int month = 1; month <= 12; ++month) {
            auto* periode = static_cast<TAuswertPeriode*>(space.New("AuswertPeriode"));
            periode->vonDatumMember()->SetAsDate(EncodeDate(2024, month, 1));
            periode->bisDatumMember()->SetAsDate(LastDayOfMonth(EncodeDate(2024, month, 1)));
        }
        system->UpdateDatabase();
    }
    RestartProcess();
    {
        BusinessSpace space(file, false);
        TKernSystem* system = space.System();
        const std::unique_ptr<TKernObjectList> periods = LoadAll<TAuswertPeriode>(system, "AuswertPeriode");
        TWaehrung* lead = TWaehrung::GetLeitwaehrung();
        std::printf("%ld services (one in five billed) of %ld projects and %ld employees over 2024, %d monthly periods, "
                    "%ld runs (medians, processor seconds)\n",
                    services, projectCount, employeeCount, periods->Count(), runs);
        size_t rows = 0, groups = 0;
        const double firstTime = CalculateAll(system, rows);
        std::printf("Calculate of the periods, rows new:    %.3f s (%zu rows)\n", firstTime, rows);
        std::vector<double> again, alone;
        for (long r = 0; r < runs; ++r) {
            again.push_back(CalculateAll(system, rows));
            alone.push_back(GroupedStatementsAlone(system, lead, Periods(system), groups));
        }
        std::printf("Calculate of the periods, rows reused: %.3f s (%zu rows)\n", Median(again), rows);
        std::printf("the sum engine's statements alone:     %.3f s (%zu groups): Calculate takes %.2f times as long\n",
                    Median(alone), groups, Median(again) / Median(alone));
    }
    ResetProcessState();
    return 0;
}
