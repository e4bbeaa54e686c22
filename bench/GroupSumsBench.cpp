// Grouped service sums on an embedded Firebird database with the schema of
// the whole business model: N open services of P projects over one year.
// - the group processor grouping by project and month, against one
//   hand-written GROUP BY statement over the same rows through the database
//   layer (project, year and month, the count, minutes and amounts read);
// - the processor at several numbers of result groups (PROJEKT, PROJEKT,MONTH,
//   PROJEKT,WEEK, PROJEKT,DAY) on the same rows: its cost per group.
// Times are processor time of the process (the embedded engine's included),
// medians of the runs.
//
//   kalmor_bench_groupsums [--runs=3] [--services=100000] [--projects=20]
#include <cstdio>
#include <filesystem>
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
using kalmor::test::BusinessSpace;

namespace {

namespace fs = std::filesystem;

void Link(TKernObject* object, const char* member, TKernObject* target) {
    static_cast<TKernObjectReference*>(object->MemberByName(member))->SetKernObject(target);
}

// The processor's time for one grouping; the entries it made go.
double Processor(TKernSystem* system, TKernObjectList* projects, const char* groupBy, size_t& groups) {
    const double start = CpuSeconds();
    TGroupProcessor processor;
    processor.ProjektList = projects;
    processor.NoConversion = true;
    processor.SetGroupBy(groupBy);
    processor.Execute();
    const double time = CpuSeconds() - start;
    groups = static_cast<size_t>(processor.Sums().Count());
    for (int32_t i = processor.Sums().Count() - 1; i >= 0; --i) processor.Sums().Sum(i)->Delete();
    (void)system;
    return time;
}

double HandWritten(TKernSystem* system, size_t& rows) {
    auto* mapper = dynamic_cast<TKernSystemBDEMapper*>(system->GetPersistenceMapper());
    const double start = CpuSeconds();
    IKernQuery* q = mapper->GetQuery();
    q->GetSQL() = {"SELECT L.PROJEKT, EXTRACT(YEAR FROM L.DATUM) AS Y, EXTRACT(MONTH FROM L.DATUM) AS M, COUNT(*) AS CNT, "
                   "SUM(L.MINUTENINT) AS MI, SUM(L.SQLMINUTENEXT) AS ME, SUM(CAST(L.WERTINT AS NUMERIC(18,4))) AS WI, "
                   "SUM(CAST(L.SQLWERTEXT AS NUMERIC(18,4))) AS WE FROM OFFENELEISTUNG L "
                   "GROUP BY L.PROJEKT, EXTRACT(YEAR FROM L.DATUM), EXTRACT(MONTH FROM L.DATUM)"};
    q->Open();
    rows = 0;
    Currency sink{};
    for (; !q->Eof(); q->Next(), ++rows)
        sink = Currency::FromScaled(sink.Scaled + q->GetFieldValue("WE").AsCurrency().Scaled +
                                    q->GetFieldValue("CNT").AsInt64() + q->GetFieldValue("MI").AsInt64());
    mapper->ReleaseQuery(q);
    (void)sink;
    return CpuSeconds() - start;
}

}  // namespace

int main(int argc, char** argv) {
    const long runs = Option(argc, argv, "runs", 3);
    const long services = Option(argc, argv, "services", 100000);
    const long projectCount = Option(argc, argv, "projects", 20);
    const TempFolder temp;
    const fs::path dir = temp.Path();
    const std::string file = (dir / "groupsums.fdb").string();
    InstallFIBInterfaces();
    CreateEmptyDatabase(file);
    {
        BusinessSpace space(file, true);
        TKernSystem* system = space.System();
        const RatingGround ground = NewRatingGround(space);
        TWaehrung* lead = ground.lead;
        TBearbeiterStufe* level = ground.level;
        auto* employee = static_cast<TProjektbearbeiter*>(space.New("Projektbearbeiter"));
        employee->SetStufeObject(level);
        std::vector<TKernObject*> projects;
        for (long p = 0; p < projectCount; ++p) {
            auto* projekt = static_cast<TProjekt*>(space.New("Projekt"));
            projekt->CodeMember()->SetAsString("P" + std::to_string(p));
            projekt->SetWaehrungObject(lead);
            projects.push_back(projekt);
        }
        system->UpdateDatabase();
        const TDateTime first = EncodeDate(2024, 1, 1);
        for (long i = 0; i < services; ++i) {
            auto* s = static_cast<TOffeneLeistung*>(space.New("OffeneLeistung"));
            Link(s, "Projekt", projects[static_cast<size_t>(i % projectCount)]);
            Link(s, "Bearbeiter", employee);
            s->DatumMember()->SetAsDate(first + static_cast<double>((i / projectCount) % 366));
            s->MinutenIntMember()->SetAsInteger(static_cast<int32_t>(15 + i % 600));
            s->sqlMinutenExtMember()->SetAsInteger(static_cast<int32_t>(15 + i % 600));
            s->WertIntMember()->SetAsCurrency(Currency::FromScaled(1000000 + (i % 997) * 125));
            s->sqlWertExtMember()->SetAsCurrency(Currency::FromScaled(1200000 + (i % 991) * 125));
            s->AnsatzKostenMember()->SetAsCurrency(Currency::FromScaled(800000));
            if (i % 5000 == 4999) system->UpdateDatabase();
        }
        system->UpdateDatabase();
    }
    ResetProcessState();
    InstallFIBInterfaces();
    {
        BusinessSpace space(file, false);
        TKernSystem* system = space.System();
        std::unique_ptr<TKernObjectList> projects(TKernObjectList::CreateTypedList(system, TProjekt::StaticClass()));
        system->FetchAllObjectsOfClass(projects.get(), system->GetSystemRTInfo()->FindClassByExpressionName("Projekt"));
        std::printf("%ld open services of %d projects over one year, %ld runs (medians, processor seconds)\n", services,
                    projects->Count(), runs);
        std::vector<double> processor, direct;
        size_t groups = 0, rows = 0;
        for (long r = 0; r < runs; ++r) {
            processor.push_back(Processor(system, projects.get(), "PROJEKT,MONTH", groups));
            direct.push_back(HandWritten(system, rows));
        }
        std::printf("PROJEKT,MONTH: processor %.3f s (%zu entries), one GROUP BY statement %.3f s (%zu rows): "
                    "%.2f of the statement's speed\n",
                    Median(processor), groups, Median(direct), rows, Median(direct) / Median(processor));
        for (const char* groupBy : {"PROJEKT", "PROJEKT,MONTH", "PROJEKT,WEEK", "PROJEKT,DAY"}) {
            std::vector<double> times;
            for (long r = 0; r < runs; ++r) times.push_back(Processor(system, projects.get(), groupBy, groups));
            std::printf("%-14s %6zu entries %.3f s, %.1f us per entry\n", groupBy, groups, Median(times),
                        Median(times) / static_cast<double>(groups) * 1e6);
        }
    }
    ResetProcessState();
    return 0;
}
