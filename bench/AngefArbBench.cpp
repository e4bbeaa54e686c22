// The work-in-progress report REPANGEFARB on an embedded Firebird database
// with the schema of the whole business model: P productive projects of
// their own customers, each without phases, with S open services in one
// year (every tenth billed on an invoice valued after the period end, so
// it still counts) and an advance.
// - the report's run: the period, the rows of every project (its services
//   and advances loaded by date from the database) and the root list; then
//   the record stream over the rows;
// - one SQL statement computing the same sums (services per project in the
//   period, open or on an invoice valued after its end).
// The first run loads the objects (cold), the others find them in memory.
// Times are processor time of the process (the embedded engine's included),
// medians of the runs.
//
//   kalmor_bench_angefarb [--runs=3] [--projects=1000] [--services=100]
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BusinessBenchSupport.h"
#include "app/ReportLabelHooks.h"
#include "base/ProcessState.h"
#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "kern/KernList.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/firebird/DbFIBInterfaces.h"
#include "persistence/mapping/KernBDEMapper.h"
#include "persistence/sql/SqlUtils.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "platform/LocaleText.h"
#include "reports/service/ReportRun.h"
#include "reports/service/ReportService.h"
#include "reports/service/ReportManager.h"

using namespace kalmor;
using namespace kalmor::bench;

namespace {

// Both ends of the period go to the report's prompts and into the SQL text, and Fill dates its
// services from the same start, so the report and the statement cover the same data. Moving one of
// these dates also means checking the fixed invoice date in Fill.
const TDateTime kStart = EncodeDate(2025, 1, 1);
const TDateTime kEnd = EncodeDate(2025, 12, 31);

// Builds the test data through the object layer in a space of its own, which ends with this
// function, so Measure reads everything back through a second space on the same file. The last
// tenth of each block of ten services is billed: with 100 services, i = 9, 19, ... 99 give 10
// billed and 90 open ones per project.
void Fill(const std::string& file, long projects, long services) {
    BusinessSpace space(file, true, test::AnsweredUserInstaller());
    TKernSystem* system = space.System();
    const RatingGround ground = NewRatingGround(space);
    TProjektbearbeiter* employee = NewEmployee(space, ground.level);
    auto* type = static_cast<TProjektTyp*>(space.New("ProjektTyp"));
    type->ProduktivMember()->SetAsBoolean(true);
    for (long p = 0; p < projects; ++p) {
        auto* customer = static_cast<TAdresseintrag*>(space.New("Firma"));
        static_cast<TBAString*>(customer->MemberByName("KundenNR"))->SetAsString(std::to_string(10000 + p));
        static_cast<TBAString*>(customer->MemberByName("Name"))->SetAsString("Kunde " + std::to_string(p));
        auto* projekt = static_cast<TProjekt*>(space.New("Projekt"));
        projekt->CodeMember()->SetAsString("P" + std::to_string(p));
        projekt->SetWaehrungObject(ground.lead);
        projekt->SettypObject(type);
        projekt->SetKundeObject(customer);
        auto* later = static_cast<TRechnung*>(space.New("Rechnung"));
        later->SetProjektObject(projekt);
        later->VerrechnetMember()->SetAsBoolean(true);
        // Must stay after kEnd. The invoice is marked as billed, so a value date inside the period
        // would make the statement drop every billed service of the project.
        later->xValutaDatumMember()->SetAsDateTime(EncodeDate(2026, 1, 15));
        auto* advance = static_cast<TVorschuss*>(space.New("Vorschuss"));
        advance->SetProjektObject(projekt);
        advance->BetragMember()->SetAsCurrency(Currency::FromScaled(1000000));
        // Day 40 after 1 January is 10 February 2025, inside the period. The SQL statement does
        // not read advances, so they add work to the report only.
        advance->DatumMember()->SetAsDateTime(kStart + 40);
        for (long i = 0; i < services; ++i) {
            const bool billed = i % 10 == 9;
            TKernObject* s = space.New(billed ? "VerrechneteLeistung" : "OffeneLeistung");
            Link(s, "Projekt", projekt);
            Link(s, "Bearbeiter", employee);
            if (billed) Link(s, "Rechnung", later);
            // The remainder keeps the dates inside 2025, which has 365 days: i = 364 falls on 31
            // December and i = 365 starts again on 1 January.
            static_cast<TBADateTime*>(s->MemberByName("Datum"))->SetAsDateTime(kStart + static_cast<double>(i % 365));
            // Amounts grow by 125 scaled units per service: i = 0 gives 1000000 and i = 99 gives
            // 1012375. The 100 default services of a project therefore add up to 100618750, a
            // figure to check the printed total against.
            const Currency value = Currency::FromScaled(1000000 + (i % 997) * 125);
            static_cast<TBACurrency*>(s->MemberByName("xWertExt"))->SetAsCurrency(value);
            if (billed) static_cast<TBACurrency*>(s->MemberByName("verrWertExt"))->SetAsCurrency(value);
            // The statement sums this column alone. It gets the same value as the other amounts,
            // so both ways of computing start from equal figures.
            static_cast<TBACurrency*>(s->MemberByName("sqlWertExt"))->SetAsCurrency(value);
        }
        // Writes in batches of 50 projects, after p = 49, 99 and so on; the call after the loop
        // writes what a last incomplete batch leaves.
        if (p % 50 == 49) system->UpdateDatabase();
    }
    system->UpdateDatabase();
}

struct Timing {
    double rows = 0, stream = 0;
    int totalRows = 0;
    std::string summary;  // the printed report totals
};

// Creating the report and setting its prompts count towards the rows time; only Generate counts as
// stream time. Reading the totals out of the text happens after both clocks have stopped.
Timing RunReport(TOrdner* folder) {
    Timing t;
    double start = CpuSeconds();
    std::unique_ptr<TIntReport> report = GetReportManager().CreateReportByName("REPANGEFARB", folder);
    TrepXonKern& form = *report->ReportForm;
    form.SetPrompts(std::make_shared<TValuePrompts>(std::map<std::string, Variant>{
        {"PeriodeFrom", Variant::FromDateTime(kStart)}, {"PeriodeTo", Variant::FromDateTime(kEnd)}}));
    bool cancel = false;
    form.BeforeRun(report.get(), cancel);
    t.rows = CpuSeconds() - start;
    start = CpuSeconds();
    std::shared_ptr<TReportRun> run = form.Generate();
    t.stream = CpuSeconds() - start;
    t.totalRows = static_cast<int>(run->Stream.Records.size());
    const std::string text = run->Stream.Text();
    const size_t at = text.find("bndSummary: ");
    // 12 is the length of the searched label, so the summary is the rest of its line. Without a
    // line end substr stops at the end of the text, and without the label the summary stays empty.
    if (at != std::string::npos) t.summary = text.substr(at + 12, text.find('\n', at) - at - 12);
    return t;
}

// The time runs from building the SQL to releasing the query, fetching included. rows becomes the
// number of projects with at least one matching service, not the number of services.
double Statement(TKernSystem* system, size_t& rows, Currency& total) {
    auto* mapper = dynamic_cast<TKernSystemBDEMapper*>(system->GetPersistenceMapper());
    const double start = CpuSeconds();
    IKernQuery* q = mapper->GetQuery();
    const std::string period = SqlHelper().BetweenDates("L.DATUM", kStart, kEnd);
    // UNION ALL is needed because UNION would merge services of one project with equal amounts.
    // NOT (...) keeps services on unbilled invoices and on those valued after the end; a billed
    // invoice with a NULL value date makes the condition unknown, so its services are left out.
    q->GetSQL() = {"SELECT PROJEKT, SUM(W) AS WE FROM ("
                   "SELECT L.PROJEKT, CAST(L.SQLWERTEXT AS NUMERIC(18,4)) AS W FROM OFFENELEISTUNG L WHERE " + period +
                   " UNION ALL SELECT L.PROJEKT, CAST(L.SQLWERTEXT AS NUMERIC(18,4)) FROM VERRECHNETELEISTUNG L "
                   "JOIN RECHNUNG R ON R.KERN_ID = L.RECHNUNG WHERE " + period +
                   " AND NOT (R.VERRECHNET = 1 AND R.XVALUTADATUM <= " + SqlHelper().QuotedDate(kEnd) + ")) "
                   "GROUP BY PROJEKT"};
    q->Open();
    rows = 0;
    // Both results start at zero on each call, so repeated runs don't add up. The sum is taken on
    // the scaled integers and has no rounding error.
    total = Currency{};
    for (; !q->Eof(); q->Next(), ++rows)
        total = Currency::FromScaled(total.Scaled + q->GetFieldValue("WE").AsCurrency().Scaled);
    mapper->ReleaseQuery(q);
    return CpuSeconds() - start;
}

void Measure(long runs, long projects, long services) {
    ResetProcessState();
    const BenchDatabase database("angefarb.fdb");
    const std::string& file = database.File();
    Fill(file, projects, services);
    // Comes after Fill so that the objects it created are not still in memory when the first
    // report is timed.
    RestartProcess();
    TKernOcl::RegisterAsSystemEvaluator();
    SetFormatSettings(SwissGermanFormatSettings());
    BusinessSpace space(file, false, test::AnsweredUserInstaller());
    auto* user = space.New<TProjektbearbeiter>("Projektbearbeiter");
    space.Session()->SetLoginObject(user);
    test::SetAnsweredRights([](TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool) { return true; });
    InstallReportLabelHooks();
    InstallReportService();
    TKernSystem* system = space.System();
    // The projects are loaded before any clock starts, so the cold figure covers what the report
    // itself still has to load, not the projects.
    const std::unique_ptr<TKernObjectList> all = LoadAll<TProjekt>(system, "Projekt");
    auto* folder = space.New<TOrdner>("Ordner");
    folder->TypesMember()->Add(system->GetSystemRTInfo()->FindClassByModelName("Projekt"));
    for (int i = 0; i < all->Count(); ++i) folder->EintraegeMember()->AddKernObject(all->GetKernObject(i));

    size_t rows = 0;
    Currency total;
    std::vector<double> sql;
    for (long r = 0; r < runs; ++r) sql.push_back(Statement(system, rows, total));
    // Has to be the first report in this space; any earlier run would already have loaded the
    // services and made this a warm one.
    const Timing cold = RunReport(folder);
    std::vector<double> warmRows, warmStream;
    // Keeps the last run, whose record count and totals are printed beside the medians.
    Timing warm;
    for (long r = 0; r < runs; ++r) {
        warm = RunReport(folder);
        warmRows.push_back(warm.rows);
        warmStream.push_back(warm.stream);
    }
    std::printf("%ld projects x %ld services: SQL %.3f s (%zu rows, %s); report rows cold %.3f s, warm %.3f s "
                "(%.1fx the statement), record stream %.3f s (%d records)\n  report totals: %s\n",
                projects, services, Median(sql), rows, CurrToStr(total).c_str(), cold.rows, Median(warmRows),
                Median(warmRows) / Median(sql), Median(warmStream), warm.totalRows, warm.summary.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    const long runs = Option(argc, argv, "runs", 3);
    const long projects = Option(argc, argv, "projects", 1000);
    const long services = Option(argc, argv, "services", 100);
    // Line buffering shows the result of the small size as soon as it is done, even when the
    // output goes to a pipe or file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("REPANGEFARB on Firebird, %ld runs (medians, processor seconds)\n", runs);
    // A quarter of the projects first, 250 and then 1000 by default, to show how the times grow
    // with the number of projects while the services per project stay the same.
    Measure(runs, projects / 4, services);
    Measure(runs, projects, services);
    ResetProcessState();
    return 0;
}
