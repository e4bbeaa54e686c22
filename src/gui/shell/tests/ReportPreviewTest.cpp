// The report preview: its buttons by page, its zoom, and the texts it
// paints, which are those of the pages the PDF is written from.
#include "gui/shell/ReportPreview.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>

#include "reports/engine/ListReport.h"
#include "reports/engine/Pagination.h"

namespace kalmor {
namespace {

// A paint device that keeps the texts drawn on it.
class TTextRecorder : public QPaintDevice {
public:
    // Only text items are kept, in the order they are painted; the other drawing calls are
    // accepted and dropped. Begin must answer true, or QPainter would not start on the device.
    class Engine : public QPaintEngine {
    public:
        std::vector<std::string> texts;
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override { texts.push_back(item.text().toStdString()); }
        Type type() const override { return QPaintEngine::User; }
    };
    Engine engine;
    // Qt asks for the engine through a const method but needs a changeable one, hence the cast. It
    // is the same engine for each painter, so texts of several paintings would pile up in one
    // list.
    QPaintEngine* paintEngine() const override { return const_cast<Engine*>(&engine); }

protected:
    // QPaintDevice answers size and resolution queries through this method, so it has to give
    // plausible, non-zero values for a device without a real surface.
    int metric(PaintDeviceMetric m) const override {
        switch (m) {
            case PdmWidth: return 2000;
            case PdmHeight: return 3000;
            case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
            case PdmDepth: return 32;
            case PdmDevicePixelRatio: return 1;
            // Qt divides this value by devicePixelRatioFScale() to get the fractional pixel ratio,
            // so returning the scale itself stands for a ratio of exactly 1.
            case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
            default: return 1;
        }
    }
};

// A list of rows made by hand: three pages.
std::shared_ptr<TReportRun> ListRun(int rows) {
    // The stream's bands and fields point into run->Layout. Both live in the same run, and the
    // layout must not be replaced once the stream has been filled.
    auto run = std::make_shared<TReportRun>();
    TListReportSpec spec;
    spec.Title = "Liste";
    spec.Columns = {{"Text", "Text", "text", 60, TLabelAlign::Left, "", nullptr, 1, false}};
    run->Title = "Liste";
    run->Layout = BuildListReport(spec);
    const TReportBand& row = *run->Layout->Details.front();
    run->Stream.PageHeader.Band = run->Layout->PageHeader.get();
    for (const TReportLabel& l : run->Layout->PageHeader->Labels)
        run->Stream.PageHeader.Fields.push_back(TReportField{&l, l.Caption, Variant()});
    run->Stream.PageFooter.Band = run->Layout->PageFooter.get();
    for (const TReportLabel& l : run->Layout->PageFooter->Labels)
        run->Stream.PageFooter.Fields.push_back(TReportField{&l, l.Caption, Variant()});
    // Rows count from 0, so 120 rows carry the texts "Zeile 0" to "Zeile 119".
    for (int i = 0; i < rows; ++i)
        run->Stream.Records.push_back(TReportRecord{&row, false, {TReportField{&row.Labels[0], "Zeile " + std::to_string(i), Variant()}}});
    // Pagination comes last because it distributes the records already in the stream over the
    // pages.
    run->Pages = Paginate(*run->Layout, run->Stream, "17.03.2026");
    return run;
}

TEST(ReportPreview, ButtonsFollowThePageAndZoomHalvesWithoutFractions) {
    // A report without pages.
    TfrmReportPreview none(std::make_shared<TReportRun>());
    // Without pages, zoom and print are disabled as well, not just the four page buttons.
    for (QPushButton* b : {none.btnFirstPage, none.btnPrevPage, none.btnNextPage, none.btnLastPage, none.btnZoomIn,
                           none.btnZoomOut, none.btnPrint})
        EXPECT_FALSE(b->isEnabled());

    TfrmReportPreview preview(ListRun(120));
    ASSERT_EQ(preview.GetPageCount(), 3);
    EXPECT_EQ(preview.GetCurrentPage(), 1);
    EXPECT_FALSE(preview.btnFirstPage->isEnabled());
    EXPECT_FALSE(preview.btnPrevPage->isEnabled());
    EXPECT_TRUE(preview.btnNextPage->isEnabled());
    EXPECT_TRUE(preview.btnLastPage->isEnabled());
    EXPECT_TRUE(preview.btnPrint->isEnabled());
    // From page 1 straight to page 3: the backward buttons come on and the forward ones go off.
    // One step back then leads to page 2.
    preview.btnLastPage->click();
    EXPECT_EQ(preview.GetCurrentPage(), 3);
    EXPECT_TRUE(preview.btnFirstPage->isEnabled());
    EXPECT_FALSE(preview.btnNextPage->isEnabled());
    EXPECT_FALSE(preview.btnLastPage->isEnabled());
    preview.btnPrevPage->click();
    EXPECT_EQ(preview.GetCurrentPage(), 2);

    // Two halvings lead from 100 to 25. The third gives 12, and doubling that gives 24, so zooming
    // in does not restore the fraction lost on the way out.
    preview.ZoomOut();
    preview.ZoomOut();
    EXPECT_EQ(preview.Zoom(), 25);
    preview.ZoomOut();
    EXPECT_EQ(preview.Zoom(), 12);
    preview.ZoomIn();
    EXPECT_EQ(preview.Zoom(), 24);
}

TEST(ReportPreview, ItPaintsTheTextsOfThePagesTheRecordsWereSetOn) {
    std::shared_ptr<TReportRun> run = ListRun(120);
    TfrmReportPreview preview(run);
    preview.GoToPage(2);
    TTextRecorder recorder;
    // Renders the widget inside the scroll area rather than the area itself, so the recorder gets
    // the whole page and not just the part scrolled into view.
    preview.findChild<QScrollArea*>()->widget()->render(&recorder);
    std::vector<std::string> expected;
    // Page 2 is at index 1. Empty texts are left out of the expected list; the rest must match the
    // painted ones in number and order.
    for (const TPlacedBand& band : run->Pages.Pages[1].Bands)
        for (const std::string& t : band.Texts)
            if (!t.empty()) expected.push_back(t);
    EXPECT_EQ(recorder.engine.texts, expected);
    // Two known texts show that the expected list really is that of page 2, so the comparison
    // above can't pass with two empty lists.
    EXPECT_NE(std::find(expected.begin(), expected.end(), "Seite 2 von 3"), expected.end());
    EXPECT_NE(std::find(expected.begin(), expected.end(), "Zeile 60"), expected.end());
}

}  // namespace
}  // namespace kalmor
