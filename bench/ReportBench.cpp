// A service list of N services (default 10,000) from the object space:
// - plain evaluations: the columns' expressions evaluated on every service
//   through the read-checked pool and their texts taken, as a hand-written
//   loop would;
// - the record stream of the list report over the same services (the band
//   pass with its sums);
// - the whole PDF: record stream, pagination and the PDF file.
// Times are processor time of the process, medians of the runs.
//
//   kalmor_bench_reports [--runs=3] [--services=10000]
#include <cstdio>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "base/ProcessState.h"
#include "business/BusinessClasses.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "kern/KernElement.h"
#include "ocl/KernOcl.h"
#include "platform/DateTime.h"
#include "platform/FormatSettings.h"
#include "reports/engine/BandEngine.h"
#include "reports/engine/ListReport.h"
#include "reports/engine/Pagination.h"
#include "reports/engine/ReportPainter.h"

using namespace kalmor;
using namespace kalmor::bench;

int main(int argc, char** argv) {
    const long runs = Option(argc, argv, "runs", 3);
    const long count = Option(argc, argv, "services", 10000);
    TKernOcl::RegisterAsSystemEvaluator();
    SetFormatSettings(SwissGermanFormatSettings());
    EnsureGuiApplication();
    test::BusinessSpace space{test::AnsweredUserInstaller()};
    auto* user = space.New<TProjektbearbeiter>("Projektbearbeiter");
    space.Session()->SetLoginObject(user);
    test::SetAnsweredRights([](TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool) { return true; });
    for (long i = 0; i < count; ++i) {
        auto* s = space.New<TLeistung>("OffeneLeistung");
        s->TextMember()->SetAsString("Leistung " + std::to_string(i));
        s->ReferenzMember()->SetAsString(i % 2 ? "Projekt A" : "Projekt B");
        s->xWertExtMember()->SetAsCurrency(Currency::FromScaled(10000 + i));
        s->DatumMember()->SetAsDateTime(EncodeDate(2026, 3, 1 + static_cast<int>(i % 28)));
    }
    TListReportSpec spec;
    spec.Name = "Leistungsliste";
    spec.Title = "Leistungen";
    spec.ListExpression = "Leistung.allInstances";
    spec.Columns = {
        {"Datum", "Datum", "datum", 25, TLabelAlign::Left, "", nullptr, 1, false},
        {"Text", "Text", "text", 90, TLabelAlign::Left, "", nullptr, 1, false},
        {"Referenz", "Referenz", "referenz", 30, TLabelAlign::Left, "", nullptr, 1, false},
        {"Betrag", "Betrag", "xWertExt", 25, TLabelAlign::Right, "#,0.00;-#,0.00", nullptr, 1, true},
    };
    const std::unique_ptr<TReportLayout> layout = BuildListReport(spec);
    TempFolder folder;
    const std::string pdf = folder.File("liste.pdf");

    std::vector<double> plain, stream, whole;
    size_t records = 0, pages = 0;
    for (long run = 0; run < runs; ++run) {
        double start = CpuSeconds();
        {
            TKernIndirectElement list;
            TryEvaluateOcl(user, spec.ListExpression, &list);
            auto* objects = dynamic_cast<TKernObjectList*>(list.GetHeldValue());
            size_t chars = 0;
            for (int i = 0; i < objects->Count(); ++i) {
                TKernObject* o = objects->GetKernObject(i);
                for (const TListColumn& c : spec.Columns) {
                    TKernIndirectElement value;
                    if (!TryEvaluateOcl(o, c.Expression, &value)) continue;
                    if (auto* d = dynamic_cast<TKernDirectElement*>(value.GetHeldValue()))
                        chars += d->GetStringRepresentation(1).size();
                }
            }
            if (chars == 0) std::printf("no texts\n");
        }
        plain.push_back(CpuSeconds() - start);

        start = CpuSeconds();
        TBandEngine engine(*layout);
        TRecordStream records1 = engine.Generate(user);
        stream.push_back(CpuSeconds() - start);
        records = records1.Records.size();

        start = CpuSeconds();
        TBandEngine engine2(*layout);
        TRecordStream records2 = engine2.Generate(user);
        const TPagedReport paged = Paginate(*layout, records2, "17.03.2026");
        WritePdf(paged, pdf, "Leistungen");
        whole.push_back(CpuSeconds() - start);
        pages = paged.Pages.size();
    }
    std::printf("services %ld, records %zu, pages %zu\n", count, records, pages);
    std::printf("plain evaluations   %8.3f s\n", Median(plain));
    std::printf("record stream       %8.3f s  (%.2f x the evaluations)\n", Median(stream),
                Median(stream) / Median(plain));
    std::printf("whole PDF           %8.3f s\n", Median(whole));
    test::SetAnsweredRights(nullptr);
    return 0;
}
