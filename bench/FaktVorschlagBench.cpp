// The invoice proposal list by project leader (REPFAKTURAVORSCHLAGP) over
// P projects with S open services each in an object space in memory, from
// the prompt to the record stream and its pages, against the invoice
// proposal of the invoicing on the same projects (a new invoice per project
// filled with its acceptable open entries, its total read). Times are
// processor time; the figure per service should stay flat as P grows.
//
//   kalmor_bench_faktvorschlag [--runs=3] [--projects=100,1000] [--services=100]
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BusinessBenchSupport.h"
#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "kern/KernAttributes.h"
#include "kern/KernMember.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "reports/engine/ReportPainter.h"
#include "reports/service/ReportRun.h"
#include "reports/service/ReportService.h"
#include "reports/service/ReportManager.h"
#include "reports/invoicing/InvoiceProposals.h"

using namespace kalmor;
using namespace kalmor::bench;

// Each project count gets its own set of runs, and each run builds a fresh object space, fills it,
// and then times two things on the same projects: first the report, then one new invoice per
// project. Building the data lies outside both timings. Format settings, expression evaluator, GUI
// application and report registration are set up once, before the first run.
int main(int argc, char** argv) {
    const long runs = Option(argc, argv, "runs", 3);
    const std::vector<long> projects = Sizes(argc, argv, "projects", {100, 1000});
    const long services = Option(argc, argv, "services", 100);
    SetFormatSettings(SwissGermanFormatSettings());
    TKernOcl::RegisterAsSystemEvaluator();
    EnsureGuiApplication();
    RegisterFakturavorschlagReports();
    std::printf("invoice proposals per project: medians of %ld runs, processor time\n", runs);
    std::printf("%9s %9s %12s %14s %14s %8s\n", "projects", "services", "report ms", "us per service",
                "invoices ms", "ratio");
    for (long p : projects) {
        std::vector<double> report, invoices;
        for (long run = 0; run < runs; ++run) {
            test::BusinessSpace space{test::AnsweredUserInstaller()};
            // The handler answers true to every rights question, so no project or service is held
            // back for lack of rights. It is installed outside the space object and has to be
            // taken back at the end of the run.
            test::SetAnsweredRights(
                [](TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool) { return true; });
            auto* user = space.New<TProjektbearbeiter>("Projektbearbeiter");
            user->NameMember()->SetAsString("Leiterin");
            space.Session()->SetLoginObject(user);
            auto* level = space.New<TBearbeiterStufe>("BearbeiterStufe");
            level->BezeichnungMember()->SetAsString("Senior");
            Link(user, "Stufe", level);
            auto* folder = space.New<TOrdner>("Ordner");
            folder->TypesMember()->SetAsString("Projekt");
            std::vector<TProjekt*> all;
            for (long i = 0; i < p; ++i) {
                auto* project = space.New<TProjekt>("Projekt");
                project->CodeMember()->SetAsString("P-" + std::to_string(i));
                // All projects share one leader, who is also the logged-in user and the employee
                // of every service.
                Link(project, "projektleiter", user);
                folder->Add(project);
                all.push_back(project);
                for (long s = 0; s < services; ++s) {
                    TKernObject* service = space.New("OffeneLeistung");
                    // The remainder keeps the day between 1 and 28: s = 27 gives 28 March, s = 28
                    // starts again at 1 March. Every service therefore falls inside the prompted
                    // interval, whatever number of services is asked for.
                    Set(service, "datum", Variant::FromDateTime(EncodeDate(2026, 3, 1 + static_cast<int>(s % 28))));
                    Set(service, "xMinutenExt", Variant(int32_t(30)));
                    Set(service, "xWertExt", Variant(Currency::FromScaled(750000)));
                    Link(service, "bearbeiter", user);
                    Link(service, "projekt", project);
                }
            }
            TValuePrompts prompts({{"DatumsintervallFrom", Variant::FromDateTime(EncodeDate(2026, 3, 1))},
                                   {"DatumsintervallTo", Variant::FromDateTime(EncodeDate(2026, 3, 31))}});
            double t0 = CpuSeconds();
            PerfEnable();
            std::unique_ptr<TReportRun> result = RunReport("REPFAKTURAVORSCHLAGP", nullptr, folder, prompts);
            PerfDisable();
            report.push_back(CpuSeconds() - t0);
            // Checked after the clock has stopped. An empty record stream would make the time
            // meaningless, so the benchmark stops instead of printing it.
            if (!result || result->Stream.Records.empty()) throw std::runtime_error("no report");
            // The invoices come second because they are created in the same space; the report has
            // already been measured without them.
            t0 = CpuSeconds();
            PerfEnable();
            Currency sum;
            for (TProjekt* project : all) {
                auto* invoice = space.New<TRechnung>("Rechnung");
                invoice->SetProjektObject(project);
                sum.Scaled += invoice->TotalMember()->GetAsCurrency().Scaled;
            }
            PerfDisable();
            invoices.push_back(CpuSeconds() - t0);
            test::SetAnsweredRights(nullptr);
        }
        const double r = Median(report), v = Median(invoices);
        // Medians are in seconds. With 100 projects of 100 services, a report median of 0.5 s
        // prints as 500.0 ms and 0.5 * 1e6 / 10000 = 50.00 us per service. The ratio divides the
        // two medians and prints 0.00 if the invoice time is zero.
        std::printf("%9ld %9ld %12.1f %14.2f %14.1f %8.2f\n", p, p * services, r * 1e3,
                    r * 1e6 / static_cast<double>(p * services), v * 1e3, v > 0 ? r / v : 0.0);
    }
    return 0;
}
