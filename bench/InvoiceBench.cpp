// The invoice proposal on an embedded Firebird database with the schema of
// the whole business model: a project with N open services and N/10 open
// expenses (stored); a cold object space creates an invoice for the
// project, which fills it with every acceptable open entry, derives all its
// amounts, total rows and phase sums, and saves it with its entries. The
// cost per entry should stay flat from 1,000 to 100,000 services.
// The proposal runs as the program runs it, the value manipulations after
// filling (ManipulateToOriginalState) included. Times are processor time of
// the process (the embedded engine's included).
//
// The baseline is the same work written by hand on the same rows of the same
// database in the same run, just before the proposal: one GROUP BY statement
// per entry table for the sums by phase (count, minutes and amounts read) and
// one UPDATE per entry table that writes an invoice link into every row of the
// project, in one transaction that is then rolled back, so that the proposal
// finds the rows open; the rollback is part of the baseline's time (the
// engine undoes the writes, as it writes the proposal's). The ratio is the
// proposal's time over the baseline's. The statements the engine prepared
// during the proposal are counted too.
//
//   kalmor_bench_invoice [--runs=3] [--counts=1000,10000,100000]
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BusinessBenchSupport.h"
#include "base/ProcessState.h"
#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "kern/KernClassFactory.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "persistence/firebird/FbClient.h"
#include "persistence/mapping/KernBDEMapper.h"
#include "persistence/mapping/KernDefaultMapper.h"
#include "platform/DateTime.h"

using namespace kalmor;
using namespace kalmor::bench;

namespace {

TKernGeneratedClassInstaller Installer() {
    return [](TKernGeneratedClassList& classes) { GeneratedCodes().FindByModelName("BusinessClasses")->Installer(classes); };
}

template <class T>
T* New(TKernSystem* system) {
    return static_cast<T*>(TKernObject::CreateOfClass(T::StaticClass(), system));
}

struct Stored {
    int32_t projekt = 0, employee = 0;
};

// A project with n open services and n/10 open expenses of one employee,
// stored; answers their database ids.
Stored Fill(const std::string& file, long n, int run) {
    BusinessSpace space(file, false, Installer());
    TKernSystem* system = space.System();
    TKernClass* currencies = system->GetClassByExpressionName("Waehrung");
    TWaehrung* chf = currencies->Count() > 0 ? static_cast<TWaehrung*>(currencies->GetKernObject(0)) : New<TWaehrung>(system);
    if (system->GetClassByExpressionName("Tarifstufe")->Count() == 0) New<TTarifstufe>(system);
    auto* employee = New<TProjektbearbeiter>(system);
    employee->loginNameMember()->SetAsString("bench" + std::to_string(n) + "_" + std::to_string(run));
    employee->AktivMember()->SetAsBoolean(true);
    employee->SetStufeObject(New<TBearbeiterStufe>(system));
    auto* projekt = New<TProjekt>(system);
    projekt->CodeMember()->SetAsString("B" + std::to_string(n) + "_" + std::to_string(run));
    projekt->SetWaehrungObject(chf);
    TProjektPhase* phases[4];
    for (int p = 0; p < 4; ++p) {
        phases[p] = New<TProjektPhase>(system);
        phases[p]->SetProjektObject(projekt);
        phases[p]->CodeMember()->SetAsString("PH" + std::to_string(p));
    }
    for (long i = 0; i < n; ++i) {
        auto* s = New<TOffeneLeistung>(system);
        Link(s, "Projekt", projekt);
        Link(s, "Bearbeiter", employee);
        Link(s, "phase", phases[i % 4]);
        s->DatumMember()->SetAsDate(EncodeDate(2026, 1 + i % 12, 1 + i % 28));
        s->AnsatzIntMember()->SetAsCurrency(Currency::FromScaled((100 + i % 50) * 10000));
        s->xKostenstelleMember()->SetAsString("K" + std::to_string(i % 5));
        s->MinutenIntMember()->SetAsInteger(static_cast<int32_t>(15 + i % 240));
    }
    for (long i = 0; i < n / 10; ++i) {
        auto* e = New<TOffeneSpesen>(system);
        Link(e, "Projekt", projekt);
        Link(e, "Bearbeiter", employee);
        Link(e, "phase", phases[i % 4]);
        e->DatumMember()->SetAsDate(EncodeDate(2026, 1 + i % 12, 1 + i % 28));
        e->AnzahlMember()->SetAsCurrency(Currency::FromScaled((10 + i % 90) * 10000 + 5000));
    }
    system->UpdateDatabase();
    return {KernDbValueOf(projekt->GetId()), KernDbValueOf(employee->GetId())};
}

struct Figures {
    double propose = 0, baseline = 0;
    long entries = 0;
    int64_t prepared = 0;
    Currency total;
};

TKernObject* FetchOne(TKernSystem* system, const char* className, int32_t id) {
    TKernObjectList found(system);
    system->FetchObjectsBySQLCondition(&found, system->GetSystemRTInfo()->FindClassByExpressionName(className),
                                       "KERN_ID = " + std::to_string(id), "");
    if (found.Count() == 0) throw std::runtime_error(std::string(className) + " not found");
    return found.GetKernObject(0);
}

// The baseline on the project's rows: the sums by phase of its services and
// expenses by one GROUP BY each, and an invoice link (the id given) written by
// one UPDATE each, in one transaction through the database layer that is
// rolled back after the time is taken.
double ByHand(TKernSystem* system, int32_t projektId, int32_t invoiceId) {
    auto* mapper = dynamic_cast<TKernSystemBDEMapper*>(system->GetPersistenceMapper());
    IKernDataBase* db = mapper->GetDatabase();
    const std::string projekt = std::to_string(projektId);
    const double start = CpuSeconds();
    db->StartTransaction();
    Currency sink{};
    const std::string sums[] = {
        "SELECT L.PHASE, COUNT(*) AS CNT, SUM(L.MINUTENINT) AS MI, SUM(L.SQLMINUTENEXT) AS ME, "
        "SUM(CAST(L.WERTINT AS NUMERIC(18,4))) AS WI, SUM(CAST(L.SQLWERTEXT AS NUMERIC(18,4))) AS WE "
        "FROM OFFENELEISTUNG L WHERE L.PROJEKT = " + projekt + " GROUP BY L.PHASE",
        "SELECT S.PHASE, COUNT(*) AS CNT, 0 AS MI, 0 AS ME, SUM(CAST(S.SQLWERTINT AS NUMERIC(18,4))) AS WI, "
        "SUM(CAST(S.SQLWERTEXT AS NUMERIC(18,4))) AS WE FROM OFFENESPESEN S WHERE S.PROJEKT = " + projekt +
            " GROUP BY S.PHASE"};
    for (const std::string& sql : sums) {
        IKernQuery* q = mapper->GetQuery();
        q->GetSQL() = {sql};
        q->Open();
        for (; !q->Eof(); q->Next())
            sink = Currency::FromScaled(sink.Scaled + q->GetFieldValue("WE").AsCurrency().Scaled +
                                        q->GetFieldValue("WI").AsCurrency().Scaled + q->GetFieldValue("CNT").AsInt64() +
                                        q->GetFieldValue("MI").AsInt64() + q->GetFieldValue("ME").AsInt64());
        mapper->ReleaseQuery(q);
    }
    for (const char* table : {"OFFENELEISTUNG", "OFFENESPESEN"}) {
        IKernQuery* q = mapper->GetQuery();
        q->GetSQL() = {std::string("UPDATE ") + table + " SET RECHNUNG = " + std::to_string(invoiceId) +
                       " WHERE PROJEKT = " + projekt};
        q->ExecSQL();
        mapper->ReleaseQuery(q);
    }
    db->Rollback();
    (void)sink;
    return CpuSeconds() - start;
}

// The baseline on the project's rows, then the proposal over them as the
// project's employee makes it, who may do everything.
Figures Propose(const std::string& file, int32_t projektId, int32_t employeeId) {
    Figures f;
    BusinessSpace space(file, false, test::AnsweredUserInstaller(Installer()));
    test::SetAnsweredRights([](TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool) { return true; });
    TKernSystem* system = space.System();
    auto* projekt = static_cast<TProjekt*>(FetchOne(system, "Projekt", projektId));
    space.Session()->SetLoginObject(static_cast<TProjektbearbeiter*>(FetchOne(system, "Projektbearbeiter", employeeId)));
    f.baseline = ByHand(system, projektId, projektId);  // no invoice exists yet: any id will do for the write
    const int64_t prepared0 = fb::TFbDataSet::PreparedCount();
    PerfEnable();
    const double t0 = CpuSeconds();
    TRechnung* invoice = New<TRechnung>(system);
    invoice->SetProjektObject(projekt);
    f.total = invoice->TotalMember()->GetAsCurrency();
    invoice->LeistWertIntMember()->GetAsCurrency();
    invoice->StdSatzExtMember()->GetAsCurrency();
    invoice->PhasenTotaleMember();
    static_cast<TKernObjectList*>(invoice->PhasenAufRechnungMember())->Count();
    system->UpdateDatabase();
    f.propose = CpuSeconds() - t0;
    PerfDisable();
    f.prepared = fb::TFbDataSet::PreparedCount() - prepared0;
    f.entries = invoice->LeistungenMember()->Count() + invoice->SpesenMember()->Count();
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(Option(argc, argv, "runs", 3));
    const std::vector<long> counts = Sizes(argc, argv, "counts", {1000, 10000, 100000});
    const TempFolder temp;
    const std::string& folder = temp.Path();
    int rc = 0;
    try {
        InstallFIBInterfaces();
        const std::string file = folder + "/invoice.fdb";
        CreateSchema(file);
        {
            BusinessSpace space(file, false, Installer());
            auto* autofill = New<TBooleanProperty>(space.System());
            autofill->PropertyNameMember()->SetAsString("RechnungAutoFill");
            autofill->PropertyValueMember()->SetAsBoolean(true);
            space.System()->UpdateDatabase();
        }
        ResetProcessState();
        InstallFIBInterfaces();
        std::printf("invoice proposal: medians of %d runs, processor time\n", runs);
        std::printf("%9s %9s %12s %14s %12s %8s %9s\n", "services", "entries", "ms", "us per entry", "by hand ms", "ratio",
                    "prepared");
        for (long n : counts) {
            std::vector<double> times, baselines, ratios;
            long entries = 0;
            int64_t prepared = 0;
            Currency total;
            for (int r = 0; r < runs; ++r) {
                const Stored stored = Fill(file, n, r);
                ResetProcessState();
                InstallFIBInterfaces();
                const Figures f = Propose(file, stored.projekt, stored.employee);
                ResetProcessState();
                InstallFIBInterfaces();
                times.push_back(f.propose);
                baselines.push_back(f.baseline);
                ratios.push_back(f.baseline > 0 ? f.propose / f.baseline : 0);
                entries = f.entries;
                prepared = f.prepared;
                total = f.total;
            }
            const double t = Median(times);
            std::printf("%9ld %9ld %12.1f %14.1f %12.1f %8.2f %9lld   (total %lld)\n", n, entries, t * 1e3,
                        entries ? t * 1e6 / entries : 0.0, Median(baselines) * 1e3, Median(ratios),
                        static_cast<long long>(prepared), static_cast<long long>(total.Scaled / 10000));
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "benchmark failed: %s\n", e.what());
        rc = 1;
    }
    return rc;
}
