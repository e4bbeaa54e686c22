// Grouped service sums on an embedded Firebird database with the schema of
// the whole business model: N open services (1,000, 10,000 and 100,000) of P
// projects over one year.
// - the group processor grouping by project and month, against its raw
//   baseline: the grouped statements written by hand (open and billed
//   services, one GROUP BY each by project and month with the same joins to
//   type, invoice and phase, every field read) through the database layer,
//   run by run in turn; and against one bare GROUP BY by project and month
//   on the open services without joins;
// - the processor at several numbers of result groups (PROJEKT, PROJEKT,MONTH,
//   PROJEKT,WEEK, PROJEKT,DAY) on the same rows: its cost per group.
// Times are processor time of the process (the embedded engine's included),
// medians of the runs.
//
//   kalmor_bench_groupsums [--runs=3] [--services=1000,10000,100000] [--projects=20]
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
#include "kern/KernList.h"
#include "kern/KernSystem.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "persistence/mapping/KernBDEMapper.h"
#include "platform/DateTime.h"

using namespace kalmor;
using namespace kalmor::bench;

namespace {

// The processor's time for one grouping; the entries it made go.
double Processor(TKernSystem* system, TKernObjectList* projects, const char* groupBy, size_t& groups) {
    PerfEnable();
    const double start = CpuSeconds();
    TGroupProcessor processor;
    processor.ProjektList = projects;
    processor.NoConversion = true;
    processor.SetGroupBy(groupBy);
    processor.Execute();
    const double time = CpuSeconds() - start;
    PerfDisable();
    groups = static_cast<size_t>(processor.Sums().Count());
    for (int32_t i = processor.Sums().Count() - 1; i >= 0; --i) processor.Sums().Sum(i)->Delete();
    (void)system;
    return time;
}

// The statement the processor's grouping stands on, written by hand: the
// services of a table grouped by project and month with the joins to their
// project's type, invoice and phase, ordered by the group; every field of
// every row is read.
std::string JoinedGroupBy(const char* table) {
    const std::string groupBy = "L.PROJEKT, PROJEKTTYP.PRODUKTIV, EXTRACT(YEAR FROM L.DATUM), "
                                "EXTRACT(MONTH FROM L.DATUM), PROJEKTPHASE.PAUSCHAL, L.RECHNUNG, "
                                "R.SQLRABATTBETRAG, PROJEKTPHASE.RECHNUNG, PPR.SQLRABATTBETRAG";
    return "SELECT COUNT(*) AS CNT, L.PROJEKT, PROJEKTTYP.PRODUKTIV, EXTRACT(YEAR FROM L.DATUM) AS Y, "
           "EXTRACT(MONTH FROM L.DATUM) AS M, PROJEKTPHASE.PAUSCHAL, L.RECHNUNG, "
           "R.SQLRABATTBETRAG AS RR, PROJEKTPHASE.RECHNUNG AS PPR, PPR.SQLRABATTBETRAG AS PPRR, "
           "SUM(L.MINUTENINT) AS MI, SUM(L.SQLMINUTENEXT) AS ME, SUM(CAST(L.WERTINT AS NUMERIC(18,4))) AS WI, "
           "SUM(CAST(L.SQLWERTEXT AS NUMERIC(18,4))) AS WE, "
           "SUM(CAST(L.ANSATZKOSTEN AS NUMERIC(18,4)) * L.MINUTENINT) AS WK, "
           "SUM(CAST(L.ANSATZBEARBEITER AS NUMERIC(18,4)) * L.MINUTENINT) AS WB FROM " +
           std::string(table) +
           " L LEFT JOIN PROJEKT ON L.PROJEKT = PROJEKT.KERN_ID LEFT JOIN PROJEKTTYP ON PROJEKT.TYP = PROJEKTTYP.KERN_ID "
           "LEFT JOIN RECHNUNG R ON L.RECHNUNG = R.KERN_ID LEFT JOIN PROJEKTPHASE ON L.PHASE = PROJEKTPHASE.KERN_ID "
           "LEFT JOIN RECHNUNG PPR ON PROJEKTPHASE.RECHNUNG = PPR.KERN_ID GROUP BY " +
           groupBy + " ORDER BY " + groupBy;
}

// The bare grouping by project and month on the table of open services alone.
const char* const kBareGroupBy =
    "SELECT L.PROJEKT, EXTRACT(YEAR FROM L.DATUM) AS Y, EXTRACT(MONTH FROM L.DATUM) AS M, COUNT(*) AS CNT, "
    "SUM(L.MINUTENINT) AS MI, SUM(L.SQLMINUTENEXT) AS ME, SUM(CAST(L.WERTINT AS NUMERIC(18,4))) AS WI, "
    "SUM(CAST(L.SQLWERTEXT AS NUMERIC(18,4))) AS WE FROM OFFENELEISTUNG L "
    "GROUP BY L.PROJEKT, EXTRACT(YEAR FROM L.DATUM), EXTRACT(MONTH FROM L.DATUM)";

// The time of the statements through the database layer, every field of
// every row read; rows counts the rows.
double HandWritten(TKernSystem* system, const std::vector<std::string>& statements, size_t& rows) {
    auto* mapper = dynamic_cast<TKernSystemBDEMapper*>(system->GetPersistenceMapper());
    const double start = CpuSeconds();
    rows = 0;
    size_t sink = 0;
    for (const std::string& sql : statements) {
        IKernQuery* q = mapper->GetQuery();
        q->GetSQL() = {sql};
        q->Open();
        TKernFields& fields = q->GetFields();
        for (; !q->Eof(); q->Next(), ++rows)
            for (int32_t i = 0; i < fields.Count(); ++i) sink += fields.Fields(i).GetValue().IsEmptyOrNull() ? 0 : 1;
        mapper->ReleaseQuery(q);
    }
    if (sink == 0 && rows > 0) std::printf("(no values)\n");
    return CpuSeconds() - start;
}

// One size: the database of the services made, the process restarted, the
// objects loaded and the groupings measured.
void RunSize(long services, long projectCount, long runs) {
    const BenchDatabase database("groupsums" + std::to_string(services) + ".fdb");
    const std::string& file = database.File();
    {
        BusinessSpace space(file, true);
        TKernSystem* system = space.System();
        const RatingGround ground = NewRatingGround(space);
        TProjektbearbeiter* employee = NewEmployee(space, ground.level);
        std::vector<TKernObject*> projects;
        for (long p = 0; p < projectCount; ++p) {
            auto* projekt = static_cast<TProjekt*>(space.New("Projekt"));
            projekt->CodeMember()->SetAsString("P" + std::to_string(p));
            projekt->SetWaehrungObject(ground.lead);
            projects.push_back(projekt);
        }
        system->UpdateDatabase();
        for (long i = 0; i < services; ++i) {
            auto* s = static_cast<TOffeneLeistung*>(space.New("OffeneLeistung"));
            Link(s, "Projekt", projects[static_cast<size_t>(i % projectCount)]);
            Link(s, "Bearbeiter", employee);
            SetYearService(s, i, projectCount);
            if (i % 5000 == 4999) system->UpdateDatabase();
        }
        system->UpdateDatabase();
    }
    RestartProcess();
    {
        BusinessSpace space(file, false);
        TKernSystem* system = space.System();
        const std::unique_ptr<TKernObjectList> projects = LoadAll<TProjekt>(system, "Projekt");
        std::printf("%ld open services of %d projects over one year, %ld runs (medians, processor seconds)\n", services,
                    projects->Count(), runs);
        const std::vector<std::string> joined{JoinedGroupBy("OFFENELEISTUNG"), JoinedGroupBy("VERRECHNETELEISTUNG")};
        std::vector<double> processor, direct, bare, ratios;
        size_t groups = 0, rows = 0, bareRows = 0;
        for (long r = 0; r < runs; ++r) {
            processor.push_back(Processor(system, projects.get(), "PROJEKT,MONTH", groups));
            direct.push_back(HandWritten(system, joined, rows));
            bare.push_back(HandWritten(system, {kBareGroupBy}, bareRows));
            ratios.push_back(direct.back() > 0 ? processor.back() / direct.back() : 0);
        }
        std::printf("PROJEKT,MONTH: processor %.3f s (%zu entries); the same GROUP BY by month with its joins "
                    "%.3f s (%zu rows): processor %.2f times the statements' time\n",
                    Median(processor), groups, Median(direct), rows, Median(ratios));
        std::printf("               one bare GROUP BY by project and month without joins %.3f s (%zu rows): "
                    "processor %.2f times its time\n",
                    Median(bare), bareRows, Median(processor) / Median(bare));
        for (const char* groupBy : {"PROJEKT", "PROJEKT,MONTH", "PROJEKT,WEEK", "PROJEKT,DAY"}) {
            std::vector<double> times;
            for (long r = 0; r < runs; ++r) times.push_back(Processor(system, projects.get(), groupBy, groups));
            std::printf("%-14s %6zu entries %.3f s, %.1f us per entry\n", groupBy, groups, Median(times),
                        Median(times) / static_cast<double>(groups) * 1e6);
        }
    }
    RestartProcess();
}

}  // namespace

int main(int argc, char** argv) {
    const long runs = Option(argc, argv, "runs", 3);
    const std::vector<long> sizes = Sizes(argc, argv, "services", {1000, 10000, 100000});
    const long projectCount = Option(argc, argv, "projects", 20);
    for (const long services : sizes) RunSize(services, projectCount, runs);
    ResetProcessState();
    return 0;
}
