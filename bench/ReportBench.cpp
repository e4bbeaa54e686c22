// A service list of N services (1,000, 10,000 and 100,000) from the object
// space:
// - plain evaluations: the columns' expressions evaluated on every service
//   through the read-checked pool and their texts taken, as a hand-written
//   loop would;
// - the record stream of the list report over the same services (the band
//   pass with its sums);
// - the PDF of the paged report (the painter) against the raw baseline: the
//   same texts at the same places in the same fonts drawn directly with
//   QPdfWriter and QPainter (each font made once, each text drawn into its
//   rectangle, nothing measured);
// - the whole PDF: record stream, pagination and the PDF file.
// Times are processor time of the process, medians of the runs; the painter
// and its baseline alternate run by run, and their ratio is the median of
// the runs' ratios.
//
//   kalmor_bench_reports [--runs=3] [--services=1000,10000,100000]
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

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

namespace {

// The raw baseline: the paged report's texts drawn straight into a PDF file.
void WriteRawPdf(const TPagedReport& report, const std::string& path) {
    QPdfWriter writer(QString::fromStdString(path));
    writer.setResolution(600);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                     QPageLayout::Millimeter));
    QPainter painter(&writer);
    const double pixelsPerMm = writer.resolution() / 25.4;
    const double fontScale = pixelsPerMm * 25.4 / writer.logicalDpiY();
    const double left = report.Page.Left + report.Page.OffsetX;
    std::map<std::tuple<std::string, double, bool>, QFont> fonts;
    const QFont* current = nullptr;
    painter.setPen(Qt::black);
    for (size_t p = 0; p < report.Pages.size(); ++p) {
        if (p > 0) writer.newPage();
        for (const TPlacedBand& band : report.Pages[p].Bands) {
            const auto& fields = band.Record->Fields;
            for (size_t i = 0; i < fields.size() && i < band.Texts.size(); ++i) {
                const TLabelStyle& style = fields[i].Label->Style;
                if (style.Rule || band.Texts[i].empty()) continue;
                auto [font, made] = fonts.try_emplace({style.Font, style.Size, style.Bold});
                if (made) {
                    font->second = QFont(QString::fromStdString(style.Font));
                    font->second.setPointSizeF(style.Size * fontScale);
                    font->second.setBold(style.Bold);
                }
                if (&font->second != current) painter.setFont(*(current = &font->second));
                const QRectF rect((left + style.X) * pixelsPerMm, (band.Top + style.Y) * pixelsPerMm,
                                  style.Width * pixelsPerMm, style.Height * pixelsPerMm);
                const int align = style.Align == TLabelAlign::Right    ? Qt::AlignRight
                                  : style.Align == TLabelAlign::Center ? Qt::AlignHCenter
                                                                       : Qt::AlignLeft;
                painter.drawText(rect, align | Qt::AlignVCenter | Qt::TextSingleLine,
                                 QString::fromStdString(band.Texts[i]));
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const long runs = Option(argc, argv, "runs", 3);
    const std::vector<long> sizes = Sizes(argc, argv, "services", {1000, 10000, 100000});
    TKernOcl::RegisterAsSystemEvaluator();
    SetFormatSettings(SwissGermanFormatSettings());
    EnsureGuiApplication();
    test::BusinessSpace space{test::AnsweredUserInstaller()};
    auto* user = space.New<TProjektbearbeiter>("Projektbearbeiter");
    space.Session()->SetLoginObject(user);
    test::SetAnsweredRights([](TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool) { return true; });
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
    const std::string rawPdf = folder.File("roh.pdf");

    std::printf("report of N services, medians of %ld runs (processor seconds)\n", runs);
    std::printf("%9s %6s %8s %8s %6s %8s %8s %6s %8s\n", "services", "pages", "plain", "stream", "ratio", "painter",
                "raw pdf", "ratio", "whole");
    long count = 0;
    for (const long size : sizes) {
        for (; count < size; ++count) {
            auto* s = space.New<TLeistung>("OffeneLeistung");
            s->TextMember()->SetAsString("Leistung " + std::to_string(count));
            s->ReferenzMember()->SetAsString(count % 2 ? "Projekt A" : "Projekt B");
            s->xWertExtMember()->SetAsCurrency(Currency::FromScaled(10000 + count));
            s->DatumMember()->SetAsDateTime(EncodeDate(2026, 3, 1 + static_cast<int>(count % 28)));
        }
        std::vector<double> plain, stream, painter, raw, ratios, whole;
        size_t pages = 0;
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
            TRecordStream records = engine.Generate(user);
            stream.push_back(CpuSeconds() - start);

            const TPagedReport paged = Paginate(*layout, records, "17.03.2026");
            pages = paged.Pages.size();
            painter.push_back(CpuSecondsOf([&] { WritePdf(paged, pdf, "Leistungen"); }));
            raw.push_back(CpuSecondsOf([&] { WriteRawPdf(paged, rawPdf); }));
            ratios.push_back(raw.back() > 0 ? painter.back() / raw.back() : 0);

            start = CpuSeconds();
            TBandEngine engine2(*layout);
            TRecordStream records2 = engine2.Generate(user);
            const TPagedReport paged2 = Paginate(*layout, records2, "17.03.2026");
            WritePdf(paged2, pdf, "Leistungen");
            whole.push_back(CpuSeconds() - start);
        }
        std::printf("%9ld %6zu %8.3f %8.3f %6.2f %8.3f %8.3f %6.2f %8.3f\n", size, pages, Median(plain),
                    Median(stream), Median(stream) / Median(plain), Median(painter), Median(raw), Median(ratios),
                    Median(whole));
        std::fflush(stdout);
    }
    test::SetAnsweredRights(nullptr);
    return 0;
}
